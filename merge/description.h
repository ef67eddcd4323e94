#pragma once
// The model description file: the keywords naming the model's files, and its texture list.
#include "merge/lines.h"
#include "merge/run.h"

namespace zum {

// Reads one input's description file to its end or its early stop: merges the polygon,
// material and group files it names and appends its textures to the texture scratch file.
void read_description(ModelReader& zum_in, Run& run, Input& in);

}  // namespace zum
