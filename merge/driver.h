#pragma once
// The merge driver: one run over the input models, writing the merged model.
#include <string>

namespace zum {

// Where the write pass reads the records of a model file that can be read twice: from the file
// itself, kept open since the plan (direct), or, as a file that can't be read twice is always
// read, from a copy that the plan made (scratch; ZUMCAT_READING=scratch, for the tests).
enum class Reading { direct, scratch };

// How the material and group files are written: one after the other, or at once, the group file
// on a thread of its own (side by side), as a run chooses where it may run on more than one
// processor (ZUMCAT_WRITING=in-turn or side-by-side forces either, for the tests).
enum class Writing { choose, in_turn, side_by_side };

// What the command line asks of a run, parsed by the entry.
struct Options {
  bool verbose = false;            // -v: the progress notices
  bool hex_flags = false;          // -x: every polygon flag read in hexadecimal
  std::string output = "out.zum";  // -o: the output name, which the base name is cut from
  bool strict = false;             // -s: a warning makes the status 1, and nothing is replaced
  bool args_unreadable = false;    // an argument file could not be read: a warning of the entry
  Reading reading = Reading::direct;
  Writing writing = Writing::choose;
};

// Merges the `argc` models named in `argv` and writes the merged model. Returns 0 when the
// merged model was written whole and put in place; 1, with every existing file left as it was,
// when it was not, when an input could not be read, or in strict mode after a warning.
int doit(const Options& options, int argc, char** argv);

}  // namespace zum
