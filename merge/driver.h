#pragma once
// The merge driver: one run over the input models, writing the merged model.
#include "common/compat.h"

namespace zum {

// Run settings, set by the entry before the merge starts.
extern BOOL verbose;         // write progress messages
extern const char* outfile;  // the output name given, or null for the default

// Merges the `argc` models named in `argv` and writes the merged model. Returns 0 when the
// merged model was written whole, 1 when it was not or an input could not be read.
int doit(int argc, char** argv);

}  // namespace zum
