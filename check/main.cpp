// zumcheck: checks that models are consistent, reading them as zumcat reads them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "check/model.h"
#include "check/problems.h"
#include "common/args.h"
#include "common/report.h"
#include "common/system.h"
#include "common/writer.h"

namespace {

constexpr int status_cannot_check = 2;  // a command-line error or a failure of the system

// Every option, in the order of the usage line and the help; zumcheck(1) lists the same.
constexpr zum::OptionText option_texts[] = {
    {"[-h]", "-h: show this message"},
    {"[--version]", "--version: show the version"},
    {"[-q]", "-q: quiet: print no problem, only set the exit status"},
    {"[-v]", "-v: verbose: each model's verdict, then the counts of models and problems"},
};

void usage(std::FILE* to, const char* progname) {
  std::fputs(zum::usage_text(progname, option_texts, "[*.arg...] zumfile...").c_str(), to);
}

void help() {
  std::fputs(zum::help_text(option_texts).c_str(), stdout);
  std::fputs(
      "exit status: 0 every model consistent, 1 problems found, "
      "2 command-line error, unreadable argument or description file\n",
      stdout);
}

// What -v writes: a line per model, its description file and its verdict, and the counts.
class Tally {
 public:
  // "a.zum: consistent", "b.zum: 3 problems", "c.zum: unreadable".
  std::string add(const char* name, zum::Verdict verdict, long long problems) {
    ++models_;
    problems_ += problems;
    std::string text = zum::description_file(name) + ": ";
    switch (verdict) {
      case zum::Verdict::consistent:
        return text + "consistent";
      case zum::Verdict::problems:
        return text + counted(problems, "problem", "problems");
      case zum::Verdict::unreadable:
        ++unreadable_;
        return text + "unreadable";
    }
    return text;
  }
  // "2 models, 3 problems", and ", 1 unreadable" when a model could not be read.
  std::string summary() const {
    std::string text =
        counted(models_, "model", "models") + ", " + counted(problems_, "problem", "problems");
    if (unreadable_ > 0) text += ", " + std::to_string(unreadable_) + " unreadable";
    return text;
  }

 private:
  static std::string counted(long long n, std::string_view one, std::string_view many) {
    return zum::counted(static_cast<zum::count_t>(n), one, many);
  }

  long long models_ = 0;
  long long problems_ = 0;
  long long unreadable_ = 0;
};

int run(int argc, char** argv) {
  // Argument files are expanded as the merge expands them, before the options are looked at, so
  // that the argument file of a merge checks every model of it, in the same order.
  zum::Args args(argc, argv);
  if (args.argc == 0) {
    // No words at all, or only the program's own name taken for an empty argument file.
    usage(stderr, "zumcheck");
    return status_cannot_check;
  }
  const std::string program = zum::program_name(args.argv[0]);
  const char* progname = program.c_str();
  bool quiet = false;    // no problem lines
  bool verbose = false;  // a verdict line per model, then the counts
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
    if (std::strcmp(word, "-q") == 0) {
      quiet = true;
    } else if (std::strcmp(word, "-v") == 0) {
      verbose = true;
    } else {
      zum::report_unknown_option(word);
      usage(stderr, progname);
      return status_cannot_check;
    }
  }
  if (cursor == args.argc) {
    usage(stderr, progname);
    return status_cannot_check;
  }

  const bool writes = !quiet || verbose;
  zum::Writer out;
  if (writes) out.attach(zum::standard_output(), "standard output");
  zum::Problems::Sink sink;
  if (!quiet) sink = [&out](std::string_view line) { out.line(line); };
  zum::Problems problems(sink);
  // Models named in an argument file that could not be read are models not checked.
  zum::Verdict worst = args.incomplete ? zum::Verdict::unreadable : zum::Verdict::consistent;
  Tally tally;
  for (; cursor < args.argc; ++cursor) {
    const long long before = problems.count();
    const zum::Verdict verdict = zum::check_model(args.argv[cursor], problems);
    worst = std::max(worst, verdict);
    if (verbose) out.line(tally.add(args.argv[cursor], verdict, problems.count() - before));
    if (writes) out.flush();  // each model's report before the next one's error messages
  }
  if (verbose) out.line(tally.summary());
  if (writes && !out.close()) {
    zum::report_write_failure(out);
    return status_cannot_check;
  }
  return static_cast<int>(worst);
}

}  // namespace

int main(int argc, char** argv) {
  const zum::ProgramStart start(argc, argv);
  try {
    return run(start.argc, start.argv);
  } catch (const std::bad_alloc&) {
    // Not 1: that would say the models have problems.
    zum::report_out_of_memory();
    return status_cannot_check;
  }
}
