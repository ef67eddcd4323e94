#pragma once
// The expanded argument list: every word that names an argument file is replaced, in place,
// by the words written in that file.

namespace zum {

class Args {
 public:
  Args(int ac, char** av);
  ~Args();
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  int argc;     // words in the list
  char** argv;  // exactly argc heap copies, no null entry after them; null when empty
  // An argument file could not be opened or read to its end (it was reported): words that the
  // command line stood for are missing from the list.
  bool incomplete = false;
};

// True when `word` names an argument file: it does not begin with "-" and its first ".arg"
// (or, only when it holds no ".arg", its first ".ARG") ends it.
bool is_arg_file_name(const char* word);

// Builds the expanded list from the *argc words of argv; stores its length through argc, and
// through `incomplete`, when given, whether an argument file could not be opened or read.
// Throws std::bad_alloc when memory runs out, as the standard library does.
char** expand_args(int* argc, char** argv, bool* incomplete = nullptr);
void free_args(int argc, char** argv);

// Reports exhausted memory the only way left and ends the process with status 1.
[[noreturn]] void out_of_memory();

}  // namespace zum
