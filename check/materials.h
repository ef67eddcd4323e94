#pragma once
// Checking a material file: its count line against the records present, and every record.
#include "check/model_lists.h"
#include "check/problems.h"
#include "model/lines.h"

namespace zum {

void check_material_file(ModelReader& mat_in, const ModelLists& lists, Problems& problems);

}  // namespace zum
