// Runs of plain lines handed out as blocks hold the lines that next() hands out one by one.
#include "common/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace zum {
namespace {

using testing::TempDir;
using Lines = std::vector<std::pair<std::string, long long>>;

// Lines with their physical numbers, read by next() alone or, with `max_run` above 0, by runs of
// at most that many lines between calls of next(), found with `vectors`. Every run must hold
// plain lines only; `in_runs` gets how many lines came in runs.
Lines ReadAll(const std::string& path, long long max_run, long long& in_runs,
              Vectors vectors = Vectors::best) {
  LineReader reader(::open(path.c_str(), O_RDONLY));
  reader.use_vectors(vectors);
  Lines lines;
  in_runs = 0;
  for (;;) {
    if (max_run > 0) {
      long long count = -1;
      std::string_view run = reader.next_run(max_run, count);
      EXPECT_LE(count, max_run);
      const long long first = reader.line_number() - count + 1;
      long long n = 0;
      while (!run.empty()) {
        const std::size_t nl = run.find('\n');
        EXPECT_NE(nl, std::string_view::npos) << "a run ends with a whole line";
        if (nl == std::string_view::npos) break;
        const auto c = static_cast<unsigned char>(run.front());
        if (c <= ' ' || c == '#' || c == '@') {
          ADD_FAILURE() << "not a plain line: " << run.substr(0, nl);
          return lines;
        }
        lines.emplace_back(std::string(run.substr(0, nl)), first + n++);
        run.remove_prefix(nl + 1);
      }
      EXPECT_EQ(n, count);
      in_runs += n;
    }
    std::string_view line;
    const LineReader::Status status = reader.next(line);
    if (status != LineReader::Status::line) break;
    lines.emplace_back(std::string(line), reader.line_number());
  }
  return lines;
}

std::string RandomModelText(unsigned seed, std::size_t lines) {
  std::mt19937 random(seed);
  using namespace std::string_literals;
  const std::string kinds[] = {"0.125 -0.25 0.5", "# remark", "",         "  indented", "\tx",
                               "@PLY940102",      "1 2 3\r",  "-1e3 2 3", "x@y #z",     "\v",
                               "\0nul"s};
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t k = random() % 40;
    if (k < 11) {
      text += kinds[k];
    } else if (k == 11 && random() % 50 == 0) {
      text += std::string(random() % 300000, 'v');  // past the buffer now and then
    } else {
      text += std::to_string(random()) + " " + std::to_string(random() % 1000) + " 0.5";
    }
    text += '\n';
  }
  return text;
}

TEST(LineReader, RunsHoldWhatNextHandsOutLineByLine) {
  TempDir dir;
  std::vector<std::string> texts = {"",        "1 2 3",   "1 2 3\n",          "1\n2\n3\n#\n4\n5",
                                    "\n\n1\n", " 1\n2\n", "a\r\nb\r\n@c\r\nd"};
  for (unsigned seed = 1; seed <= 6; ++seed) texts.push_back(RandomModelText(seed, 30000));
  for (std::size_t t = 0; t < texts.size(); ++t) {
    const std::string path = dir.write("f" + std::to_string(t), texts[t]);
    long long in_runs = 0;
    const Lines alone = ReadAll(path, 0, in_runs);
    for (long long max_run : {1LL, 2LL, 7LL, 1000000LL}) {
      for (Vectors vectors : {Vectors::best, Vectors::narrow}) {
        SCOPED_TRACE("text " + std::to_string(t) + ", runs of at most " + std::to_string(max_run) +
                     (vectors == Vectors::narrow ? ", narrow vectors" : ""));
        const Lines by_runs = ReadAll(path, max_run, in_runs, vectors);
        EXPECT_EQ(by_runs.size(), alone.size());
        EXPECT_TRUE(by_runs == alone);
        // Most lines of a model are plain: runs that never carried one would prove nothing.
        if (texts[t].size() > 100000) {
          EXPECT_GT(in_runs, 1000);
        }
      }
    }
  }
}

TEST(LineReader, RunAfterAReadErrorIsEmpty) {
  TempDir dir;
  LineReader reader(::open(dir.path("w").c_str(), O_WRONLY | O_CREAT, 0600));
  std::string_view line;
  EXPECT_EQ(reader.next(line), LineReader::Status::error);
  long long count = -1;
  EXPECT_TRUE(reader.next_run(10, count).empty());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(reader.next(line), LineReader::Status::end);
}

}  // namespace
}  // namespace zum
