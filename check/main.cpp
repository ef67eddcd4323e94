// zumcheck: checks that models are consistent, reading them as zumcat reads them.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "check/model.h"
#include "check/problems.h"
#include "common/args.h"
#include "common/report.h"
#include "common/writer.h"

namespace {

constexpr int status_cannot_check = 2;  // a command-line error or a failure of the system

void usage(std::FILE* to, const char* progname) {
  std::fprintf(to, "usage: %s [-h] [--version] [-q] zumfile...\n", progname);
}

void help() {
  std::fputs(
      "-h: show this message\n"
      "--version: show the version\n"
      "-q: quiet: print no problem, only set the exit status\n"
      "exit status: 0 every model consistent, 1 problems found, "
      "2 command-line error or unreadable description file\n",
      stdout);
}

int run(int argc, char** argv) {
  // Argument files are expanded as the merge expands them, before the options are looked at, so
  // that the argument file of a merge checks every model of it, in the same order.
  zum::Args args(argc, argv);
  if (args.argc == 0) {
    // No words at all, or only the program's own name taken for an empty argument file.
    usage(stderr, "zumcheck");
    return status_cannot_check;
  }
  const char* progname = args.argv[0];
  if (const char* slash = std::strrchr(progname, '/')) progname = slash + 1;
  bool quiet = false;
  int cursor = 1;
  for (; cursor < args.argc && (args.argv[cursor][0] == '-' || args.argv[cursor][0] == '+');
       ++cursor) {
    const char* word = args.argv[cursor];
    if (std::strcmp(word, "-h") == 0) {
      usage(stdout, progname);
      help();
      return std::fflush(stdout) == 0 ? 0 : status_cannot_check;
    }
    if (std::strcmp(word, "--version") == 0) {
      std::fputs("zumcheck " ZUMCAT_VERSION "\n", stdout);
      if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
      zum::report_cant_write("standard output", errno);
      return status_cannot_check;
    }
    if (std::strcmp(word, "-q") != 0) {
      zum::report_unknown_option(word);
      usage(stderr, progname);
      return status_cannot_check;
    }
    quiet = true;
  }
  if (cursor == args.argc) {
    usage(stderr, progname);
    return status_cannot_check;
  }

  zum::Writer out;
  zum::Problems::Sink sink;
  if (!quiet) {
    out.attach(STDOUT_FILENO, "standard output");
    sink = [&out](std::string_view line) { out.line(line); };
  }
  zum::Problems problems(sink);
  // Models named in an argument file that could not be read are models not checked.
  zum::Verdict worst = args.incomplete ? zum::Verdict::unreadable : zum::Verdict::consistent;
  for (; cursor < args.argc; ++cursor) {
    worst = std::max(worst, zum::check_model(args.argv[cursor], problems));
    if (!quiet) out.flush();  // each model's report before the next one's error messages
  }
  if (!quiet && !out.close()) {
    zum::report_write_failure(out);
    return status_cannot_check;
  }
  return static_cast<int>(worst);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Not 1: that would say the models have problems.
    zum::report_out_of_memory();
    return status_cannot_check;
  }
}
