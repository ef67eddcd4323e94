#pragma once
// The plan of one input: its description file read whole, and of each file it names the count
// line alone, unless the file can't be read twice: then its records are copied as well.
#include "merge/run.h"
#include "model/lines.h"

namespace zum {

// Reads one input's description file to its end or its early stop: plans the polygon, material
// and group files it names and appends its textures to the texture scratch file. False when
// the run must stop: a scratch file could not be made (told here).
bool plan_description(ModelReader& zum_in, Run& run, PlannedInput& in);

}  // namespace zum
