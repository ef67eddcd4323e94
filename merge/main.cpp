// zumcat: concatenates 3-D models into one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/args.h"
#include "common/report.h"
#include "common/system.h"
#include "merge/driver.h"

namespace {

constexpr const char* banner = "zumcat: concatenates 3-D models into one";
constexpr const char* version = "Version " ZUMCAT_VERSION;  // the project's, set by CMake

// Every option, in the order of the usage line and the help; zumcat(1) lists the same.
constexpr zum::OptionText option_texts[] = {
    {"[-h]", "-h: show this message"},
    {"[--version]", "--version: show the version on standard output"},
    {"[-v]", "-v: verbose mode"},
    {"[-s]", "-s: strict: any warning makes the exit status 1"},
    {"[-x]", "-x: read every polygon flag in hexadecimal, as zumcat writes them"},
    {"[-o basename]", "-o filename: name the output ZUM file"},
};

void usage(const char* progname) {
  std::fprintf(stderr, "%s\n%s", version,
               zum::usage_text(progname, option_texts, "[*.arg...] zumfile [zumfile2...]").c_str());
}

void help() { std::fputs(zum::help_text(option_texts).c_str(), stderr); }

int run(int argc, char** argv) {
  zum::Args args(argc, argv);
  if (args.argc == 0) {
    // Only the program's own name taken for an empty argument file gets here.
    usage("zumcat");
    return 1;
  }
  const std::string program = zum::program_name(args.argv[0]);
  const char* progname = program.c_str();
  if (args.argc < 2) {
    usage(progname);
    return 1;
  }
  zum::Options options;
  options.args_unreadable = args.incomplete;
  // The tests run every merge again with each model file read from the copy that a file which
  // can't be read twice is read from; anything else keeps the direct reading.
  if (const char* reading = std::getenv("ZUMCAT_READING");
      reading != nullptr && std::strcmp(reading, "scratch") == 0)
    options.reading = zum::Reading::scratch;
  // They also run merges with the material and group files written either way.
  if (const char* writing = std::getenv("ZUMCAT_WRITING"); writing != nullptr) {
    if (std::strcmp(writing, "in-turn") == 0) options.writing = zum::Writing::in_turn;
    if (std::strcmp(writing, "side-by-side") == 0) options.writing = zum::Writing::side_by_side;
  }
  int cursor = 1;
  for (; cursor < args.argc; ++cursor) {
    const char* word = args.argv[cursor];
    if (std::strcmp(word, "-h") == 0) {
      usage(progname);
      help();
      return 0;
    }
    if (std::strcmp(word, "--version") == 0) {
      std::fputs("zumcat " ZUMCAT_VERSION "\n", stdout);
      if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
      zum::report_cant_write("standard output", errno);
      return 1;
    }
    if (std::strcmp(word, "-v") == 0) {
      options.verbose = true;
    } else if (std::strcmp(word, "-s") == 0) {
      options.strict = true;
    } else if (std::strcmp(word, "-x") == 0) {
      options.hex_flags = true;
    } else if (std::strcmp(word, "-o") == 0) {
      if (cursor + 1 == args.argc) {
        std::fputs("filename missing\n", stderr);
        usage(progname);
        return 1;
      }
      options.output = args.argv[++cursor];
    } else if (word[0] == '-' || word[0] == '+') {
      zum::report_unknown_option(word);
      usage(progname);
      return 1;
    } else {
      break;  // the first input name
    }
  }
  int status = zum::doit(options, args.argc - cursor, args.argv + cursor);
  // A notice lost in an earlier flush leaves the stream's error flag set, not fflush's result.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    zum::report_cant_write("standard output", errno);
    status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const zum::ProgramStart start(argc, argv);
  std::fprintf(stderr, "%s\n", banner);
  try {
    return run(start.argc, start.argv);
  } catch (const std::bad_alloc&) {
    zum::out_of_memory();
  }
}
