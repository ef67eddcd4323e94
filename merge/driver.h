#pragma once
// The merge driver: one run over the input models, writing the merged model.
#include <string>

namespace zum {

// What the command line asks of a run, parsed by the entry.
struct Options {
  bool verbose = false;            // -v: the progress notices
  bool hex_flags = false;          // -x: every polygon flag read in hexadecimal
  std::string output = "out.zum";  // -o: the output name, which the base name is cut from
};

// Merges the `argc` models named in `argv` and writes the merged model. Returns 0 when the
// merged model was written whole, 1 when it was not or an input could not be read.
int doit(const Options& options, int argc, char** argv);

}  // namespace zum
