// Lines end at a newline, a carriage return right before it or before the end of the file
// included; runs of plain lines handed out as blocks hold the lines that next() hands out one by
// one.
#include "common/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/system.h"
#include "common/writer.h"
#include "temp_dir.h"

namespace zum {
namespace {

using testing::TempDir;
using Lines = std::vector<std::pair<std::string, long long>>;

// Lines with their physical numbers, read by next() alone or, with `max_run` above 0, by runs of
// at most that many lines between calls of next(), found by the kernel `table`. Every run must
// hold plain lines only; `in_runs` gets how many lines came in runs.
Lines ReadAll(const std::string& path, long long max_run, long long& in_runs,
              const Kernels& table = kernels()) {
  int error = 0;
  LineReader reader(open_for_reading(path, error));
  reader.use_kernels(table);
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
                               "\0nul"s,          "1 2\r\r",  "1\r2 3",   "\r",         "1 2 3 "};
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t k = random() % 40;
    if (k < std::size(kinds)) {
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

// Texts with carriage returns, and the lines next() hands out: one carriage return right before
// a newline or the end of the file is dropped, any other stays. Around the 64 bytes of a run's
// step, and around the end of the reader's buffer, where next() finds the newline only after
// reading on.
struct CarriageReturnCase {
  std::string text;
  std::vector<std::string> lines;
};

std::vector<CarriageReturnCase> CarriageReturnCases() {
  const std::string b60(60, 'b'), b61(61, 'b'), b62(62, 'b'), b63(63, 'b');
  const std::string w(128 * 1024 - 1, 'w');  // with "\r", the reader's whole first buffer
  return {
      {"a\r\nb\r\n@c\r\nd", {"a", "b", "@c", "d"}},
      {"1\r\n2\n3\r\n", {"1", "2", "3"}},
      {"1 2\r3\n4\r5\r\n6\n", {"1 2\r3", "4\r5", "6"}},
      {"1\n2\r", {"1", "2"}},
      {"1\n\r", {"1", ""}},
      {"\r", {""}},
      {"\r\r", {"\r"}},
      {"\r\n\r\n1", {"", "", "1"}},
      {"1\r\r\n2\r\r\n3\n", {"1\r", "2\r", "3"}},
      {"\r1\n", {"\r1"}},
      // Blanks before newlines, which the masks look at as they look for carriage returns.
      {"0\n1 \n2\t\n3\n\n4\r\n5\n", {"0", "1 ", "2\t", "3", "", "4", "5"}},
      // After the first line, which next() reads, a run begins at byte 2: the carriage return
      // at byte 62, 63, 64 and 127 of the run, and a newline after it or not.
      {"0\n1\n" + b60 + "\r\n2\n", {"0", "1", b60, "2"}},
      {"0\n1\n" + b61 + "\r\n2\n", {"0", "1", b61, "2"}},
      {"0\n1\n" + b62 + "\r\n2\n", {"0", "1", b62, "2"}},
      {"0\n" + b63 + "\r\n2\n", {"0", b63, "2"}},
      {"0\n1\n" + b61 + "\r2\n3\n", {"0", "1", b61 + "\r2", "3"}},
      {"0\n" + b63 + "\n" + b63 + "\r\n2\n", {"0", b63, b63, "2"}},
      {"0\n" + b63 + "\n" + b63 + "\r2\n3\n", {"0", b63, b63 + "\r2", "3"}},
      {w + "\r\n" + w + "\r", {w, w}},
      {w + "\r\r\n" + w + "\r\r", {w + "\r", w + "\r"}},
      {w.substr(1) + "\r\n1\r\n", {w.substr(1), "1"}},
  };
}

TEST(LineReader, CarriageReturnBeforeANewlineOrTheEndEndsTheLine) {
  TempDir dir;
  for (const CarriageReturnCase& c : CarriageReturnCases()) {
    const std::string path = dir.write("f", c.text);
    long long in_runs = 0;
    std::vector<std::string> lines;
    long long number = 0;
    for (const auto& [line, n] : ReadAll(path, 0, in_runs)) {
      lines.push_back(line);
      EXPECT_EQ(n, ++number);
    }
    EXPECT_EQ(lines, c.lines) << c.text.substr(0, 80);
  }
}

TEST(LineReader, CarriageReturnsAsDataAreKept) {
  TempDir dir;
  dir.write("f", "a\r\nb\r\r\n\r");
  LineReader reader(dir.open("f"), true, CarriageReturns::are_data);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line) == LineReader::Status::line) lines.emplace_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a\r", "b\r\r", "\r"}));
}

TEST(LineReader, RunsHoldWhatNextHandsOutLineByLine) {
  TempDir dir;
  std::vector<std::string> texts = {"",        "1 2 3",   "1 2 3\n",          "1\n2\n3\n#\n4\n5",
                                    "\n\n1\n", " 1\n2\n", "a\r\nb\r\n@c\r\nd"};
  for (const CarriageReturnCase& c : CarriageReturnCases()) texts.push_back(c.text);
  const std::size_t random_texts = texts.size();
  for (unsigned seed = 1; seed <= 6; ++seed) texts.push_back(RandomModelText(seed, 30000));
  for (std::size_t t = 0; t < texts.size(); ++t) {
    const std::string path = dir.write("f" + std::to_string(t), texts[t]);
    long long in_runs = 0;
    const Lines alone = ReadAll(path, 0, in_runs);
    for (long long max_run : {1LL, 2LL, 7LL, 1000000LL}) {
      for (const Kernels* table : available_kernels()) {
        SCOPED_TRACE("text " + std::to_string(t) + ", runs of at most " + std::to_string(max_run) +
                     ", kernel " + table->name);
        const Lines by_runs = ReadAll(path, max_run, in_runs, *table);
        EXPECT_EQ(by_runs.size(), alone.size());
        EXPECT_TRUE(by_runs == alone);
        // Most lines of a model are plain: runs that never carried one would prove nothing.
        if (t >= random_texts) {
          EXPECT_GT(in_runs, 1000);
        }
      }
    }
  }
}

// A file read in parts, each part resumed where the one before stopped (its offset and line
// number), by lines or runs: the lines, their numbers, the position after each, and the span's
// own error at its end, all as one reader of the whole file gives them.
struct PartRead {
  Lines lines;
  std::vector<long long> positions;
  LineReader::Status last = LineReader::Status::end;
  int error = 0;
};

PartRead ReadPart(int fd, const Span& span, long long max_lines, long long max_run,
                  Spooler* ahead = nullptr) {
  LineReader reader(fd, false, CarriageReturns::end_lines, span);
  reader.read_ahead(ahead);
  PartRead r;
  while (static_cast<long long>(r.lines.size()) < max_lines) {
    if (max_run > 0) {
      long long count = 0;
      long long at = reader.position();
      std::string_view run = reader.next_run(max_run, count);
      const long long first = reader.line_number() - count + 1;
      for (long long n = 0; n < count; ++n) {
        const std::size_t nl = run.find('\n');
        r.lines.emplace_back(std::string(run.substr(0, nl)), first + n);
        at += static_cast<long long>(nl + 1);
        r.positions.push_back(at);
        run.remove_prefix(nl + 1);
      }
      if (count > 0) {
        EXPECT_EQ(at, reader.position());
        continue;
      }
    }
    std::string_view line;
    r.last = reader.next(line);
    if (r.last != LineReader::Status::line) break;
    r.lines.emplace_back(std::string(line), reader.line_number());
    r.positions.push_back(reader.position());
  }
  r.error = reader.error();
  return r;
}

TEST(LineReader, PartsResumedAsReadWhole) {
  TempDir dir;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const std::string text = RandomModelText(seed, 20000);
    const std::string path = dir.write("f" + std::to_string(seed), text);
    int error = 0;
    const int fd = open_for_reading(path, error);
    ASSERT_GE(fd, 0);
    // The whole file, line by line from its start: what every way of reading it must give.
    const PartRead whole = ReadPart(fd, {0, -1, 0, 0}, 1LL << 40, 0);
    ASSERT_FALSE(whole.lines.empty());
    EXPECT_EQ(whole.positions.back(), static_cast<long long>(text.size()));
    std::mt19937 random(seed);
    Spooler spooler;
    // Its sides watch for each other or sleep at once, by turns.
    ASSERT_TRUE(
        spooler.start(seed % 2 == 0 ? Spooler::Waiting::watch_first : Spooler::Waiting::sleep));
    for (long long max_run : {0LL, 3LL, 1000000LL})
      for (Spooler* ahead : {static_cast<Spooler*>(nullptr), &spooler}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", runs of " + std::to_string(max_run) +
                     (ahead ? ", read ahead" : ""));
        // Parts of random sizes, each resumed where the one before stopped.
        PartRead joined;
        Span span{0, -1, 0, 0};
        while (static_cast<std::size_t>(joined.lines.size()) < whole.lines.size()) {
          const PartRead part = ReadPart(fd, span, 1 + random() % 3000, max_run, ahead);
          ASSERT_FALSE(part.lines.empty());
          joined.lines.insert(joined.lines.end(), part.lines.begin(), part.lines.end());
          joined.positions.insert(joined.positions.end(), part.positions.begin(),
                                  part.positions.end());
          span.begin = part.positions.back();
          span.line_number = part.lines.back().second;
        }
        EXPECT_TRUE(joined.lines == whole.lines);
        EXPECT_TRUE(joined.positions == whole.positions);
        // A span that ends inside the file, at an error kept from an earlier reading: the lines
        // whole before its end, then that error. (Such a span is never read ahead.)
        const long long end = static_cast<long long>(random() % text.size());
        const PartRead cut = ReadPart(fd, {0, end, 0, EIO}, 1LL << 40, max_run, ahead);
        EXPECT_EQ(cut.last, LineReader::Status::error);
        EXPECT_EQ(cut.error, EIO);
        std::size_t whole_before = 0;
        while (whole_before < whole.positions.size() && whole.positions[whole_before] <= end &&
               text[static_cast<std::size_t>(whole.positions[whole_before] - 1)] == '\n')
          ++whole_before;
        ASSERT_EQ(cut.lines.size(), whole_before);
        EXPECT_TRUE(std::equal(cut.lines.begin(), cut.lines.end(), whole.lines.begin()));
      }
    close_file(fd);
  }
}

// Two parts of one descriptor read by turns, as the material and group files' copies are read
// side by side from one scratch file: neither reader's reads move where the other reads.
TEST(LineReader, PartsOfOneDescriptorReadByTurns) {
  TempDir dir;
  const std::string text = RandomModelText(5, 20000);
  const std::string path = dir.write("f", text);
  int error = 0;
  const int fd = open_for_reading(path, error);
  ASSERT_GE(fd, 0);
  const PartRead whole = ReadPart(fd, {0, -1, 0, 0}, 1LL << 40, 0);
  const std::size_t half = whole.lines.size() / 2;
  LineReader first(fd, false, CarriageReturns::end_lines, {0, -1, 0, 0});
  LineReader second(fd, false, CarriageReturns::end_lines,
                    {whole.positions[half - 1], -1, whole.lines[half - 1].second, 0});
  std::string_view line;
  for (std::size_t k = 0; k < half; ++k) {
    ASSERT_EQ(first.next(line), LineReader::Status::line);
    ASSERT_EQ(line, whole.lines[k].first) << "line " << k;
    ASSERT_EQ(second.next(line), LineReader::Status::line);
    ASSERT_EQ(line, whole.lines[half + k].first) << "line " << half + k;
    ASSERT_EQ(second.line_number(), whole.lines[half + k].second);
  }
  close_file(fd);
}

TEST(LineReader, RunAfterAReadErrorIsEmpty) {
  TempDir dir;
  Spooler spooler;
  ASSERT_TRUE(spooler.start());
  for (Spooler* ahead : {static_cast<Spooler*>(nullptr), &spooler}) {
    LineReader reader(dir.open_for_writing(ahead ? "w2" : "w"), true, CarriageReturns::end_lines,
                      {0, -1, 0, 0});
    reader.read_ahead(ahead);
    std::string_view line;
    EXPECT_EQ(reader.next(line), LineReader::Status::error);
    EXPECT_EQ(reader.error(), EBADF);
    long long count = -1;
    EXPECT_TRUE(reader.next_run(10, count).empty());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(reader.next(line), LineReader::Status::end);
  }
}

}  // namespace
}  // namespace zum
