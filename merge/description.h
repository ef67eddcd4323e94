#pragma once
// The description file merged: the files it names merged as they are met, its textures
// appended to the texture list.
#include "merge/run.h"
#include "model/lines.h"

namespace zum {

// Reads one input's description file to its end or its early stop: merges the polygon,
// material and group files it names and appends its textures to the texture scratch file.
void merge_description(ModelReader& zum_in, Run& run, Input& in);

}  // namespace zum
