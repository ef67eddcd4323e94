#pragma once
// Checking a group file: its count line against the records present, every header against its
// index lines, and every index line.
#include "check/model_lists.h"
#include "check/problems.h"
#include "model/lines.h"

namespace zum {

void check_group_file(ModelReader& grp_in, const ModelLists& lists, Problems& problems);

}  // namespace zum
