// The polygon file's reader hands vertex, normal and polygon lines out in blocks where it can,
// and lets a visitor take plain polygon lines from its buffer: the visitor must see the same
// lines, with the same numbers, as when it reads line by line.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/polygons.h"
#include "temp_dir.h"

namespace zum {
namespace {

using testing::TempDir;

// Every call a visitor gets, one entry per line: its kind, its text, its number, and whether
// the reader had failed by then. Blocks are cut into their lines.
struct Recorder {
  std::vector<std::string> calls;
  long long block_lines = 0;
  long long stop_after = -1;  // past_end stops the reading at this many lines past the end

  void add(const char* kind, std::string_view line, long long number, const ModelReader& in) {
    calls.push_back(std::string(kind) + " " + std::to_string(number) + (in.failed() ? " !" : " ") +
                    std::string(line));
  }
  void count_line(std::string_view line, const PolygonCounts& c, const ModelReader& in) {
    add("counts", line, in.line_number(), in);
    add("declared",
        std::to_string(c.nvert) + " " + std::to_string(c.nnorm) + " " + std::to_string(c.npoly) +
            " " + std::to_string(c.given),
        in.line_number(), in);
  }
  void vertex(std::string_view line, const ModelReader& in) {
    add("vertex", line, in.line_number(), in);
  }
  void normal(std::string_view line, const ModelReader& in) {
    add("normal", line, in.line_number(), in);
  }
  void polygon(std::string_view line, const ModelReader& in) {
    add("polygon", line, in.line_number(), in);
  }
  Next past_end(std::string_view line, const ModelReader& in) {
    add("past", line, in.line_number(), in);
    return --stop_after == 0 ? Next::stop : Next::go_on;
  }
  void block(const char* kind, std::string_view block, long long count, const ModelReader& in) {
    ASSERT_GT(count, 0);
    ASSERT_EQ(block.back(), '\n') << "a block ends with a whole line";
    block_lines += count;
    const long long last = in.line_number();
    long long number = last - count + 1;
    for (std::size_t nl; (nl = block.find('\n')) != std::string_view::npos; ++number) {
      add(kind, block.substr(0, nl), number, in);
      block.remove_prefix(nl + 1);
    }
    EXPECT_EQ(number, last + 1) << "lines in the block against its count";
  }
  void vertices(std::string_view b, long long count, const ModelReader& in) {
    block("vertex", b, count, in);
  }
  void normals(std::string_view b, long long count, const ModelReader& in) {
    block("normal", b, count, in);
  }
  void polygons(std::string_view b, long long count, const ModelReader& in) {
    block("polygon", b, count, in);
  }
};

// A descriptor that reads as `text`, then fails with a reset connection: a socket whose peer
// closes with bytes of its own unread. The feeder is joined once the reader's end is closed.
struct FailingFeed {
  std::thread feeder;
  int open(std::string text) {
#if defined(_WIN32)
    (void)text;
    return -1;  // no socket pair: the cases with a read error are left out
#else
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
    const char unread = '!';
    if (::send(pair[0], &unread, 1, MSG_NOSIGNAL) != 1) return -1;
    const int writer = pair[1];
    feeder = std::thread([writer, text = std::move(text)] {
      // A reader that stops early closes its end: the send fails, and the feeder ends.
      for (std::size_t at = 0; at < text.size();) {
        const ssize_t sent = ::send(writer, text.data() + at, text.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) break;
        at += static_cast<std::size_t>(sent);
      }
      ::close(writer);
    });
    return pair[0];
#endif
  }
  ~FailingFeed() {
    if (feeder.joinable()) feeder.join();
  }
};

// A Recorder that also takes plain polygon lines in place, as the merge does: whole lines of
// digits and blanks alone, a digit first, at least the shortest plain line long.
struct InPlaceRecorder : Recorder {
  long long in_place_lines = 0;

  std::size_t polygons_in_place(std::string_view waiting, long long& count, const ModelReader& in) {
    count = 0;
    std::size_t size = 0;
    for (;;) {
      const std::string_view rest = waiting.substr(size);
      const std::size_t nl = rest.find('\n');
      if (nl == std::string_view::npos || nl + 1 < shortest_plain_polygon_line) break;
      const std::string_view line = rest.substr(0, nl);
      if (line.front() < '0' || line.front() > '9' ||
          line.find_first_not_of("0123456789 ") != std::string_view::npos)
        break;
      add("polygon", line, in.line_number() + 1 + count, in);
      ++count;
      size += nl + 1;
    }
    in_place_lines += count;
    return size;
  }
};

template <class Visits>
struct Reading {
  Visits visits;
  PolygonFileLines file;
  bool failed = false;
  std::string errors;
};

template <class Visits = Recorder>
Reading<Visits> read(const TempDir& dir, const std::string& text, bool fail_at_end,
                     long long stop_after, LineBlocks blocks) {
  Reading<Visits> r;
  r.visits.stop_after = stop_after;
  FailingFeed feed;
  {
    ModelReader in;
    if (!fail_at_end) dir.write("m.ply", text);
    in.attach(fail_at_end ? feed.open(text) : dir.open("m.ply"), "m.ply");
    ::testing::internal::CaptureStderr();
    r.file = read_polygon_file(in, r.visits, blocks);
    r.errors = ::testing::internal::GetCapturedStderr();
    r.failed = in.failed();
  }
  return r;
}

// Model text of every kind a polygon file may hold, around counts that end the vertices and
// normals anywhere: in a block, on a line the rule changes, past the end of the buffer.
std::string random_polygon_text(std::mt19937& random) {
  using namespace std::string_literals;
  const std::string odd[] = {"# remark",
                             "",
                             "  0.5 0.5 0.5",
                             "\t1 2 3",
                             "@PLY940102",
                             "1 2 3\r",
                             "\r",
                             "1 2\r3",
                             "1 2 3\r\r",
                             "0 1 2 3 4 5 6 7 8\r",
                             "\v",
                             "\0nul"s,
                             "x\0y 1"s,
                             "#",
                             "0 1 2 3 4 5 6 7 8",
                             "  # indented remark"};
  std::string text = random() % 3 == 0 ? "@PLY940102\n# Number of Items\n" : "";
  const auto declared = [&](unsigned most) { return random() % most; };
  const unsigned nvert = declared(4000), nnorm = declared(3000), npoly = declared(3000);
  text += std::to_string(nvert) + " " + std::to_string(nnorm) + " " + std::to_string(npoly) +
          (random() % 2 ? "\n" : "\r\n");
  // Now and then a file whose every line ends in a carriage return and a newline.
  const std::string line_end = random() % 4 == 0 ? "\r\n" : "\n";
  const unsigned lines = (nvert + nnorm + npoly) * (80 + random() % 40) / 100 + random() % 20;
  const unsigned odd_share = 1 + random() % 60;  // from one line in two to one in sixty
  unsigned plain_left = 0;
  for (unsigned i = 0; i < lines; ++i) {
    if (random() % odd_share == 0) {
      text += odd[random() % std::size(odd)];
    } else if (random() % 2000 == 0) {
      text += std::string(130000 + random() % 300000, '7');  // past the reader's buffer
    } else if (plain_left > 0 || random() % 20 == 0) {
      // Plain polygon lines, as most polygon files hold, in stretches; some of the shortest.
      plain_left = plain_left > 0 ? plain_left - 1 : static_cast<unsigned>(random() % 200);
      for (int k = 0; k < 9; ++k)
        text += (k ? " " : "") + std::to_string(random() % (random() % 4 == 0 ? 10 : 100000));
    } else {
      text +=
          std::to_string(random() % 100000) + ".25 -" + std::to_string(random() % 1000) + " 0.5";
    }
    text += line_end;
  }
  if (random() % 3 == 0) text += "0.5 0.5";  // a last line without a newline
  if (random() % 3 == 0) text += "\r";       // which a carriage return may end
  return text;
}

TEST(PolygonFile, BlocksHoldWhatTheReaderHandsOutLineByLine) {
  TempDir dir;
  std::mt19937 random(20261213);
  std::vector<std::string> texts = {"",
                                    "3 2 1\n",
                                    "3 2 1\n1\n2\n3\n4\n5\n6 7\n",
                                    "3 2 1\n1\n# two\n2\n  3\n4\n5\n6 7\nlast",
                                    "2 0 0\n1\r\n2\r\n3\r\n",
                                    "2 1 2\r\n1\n2\r\n3\n4\r\r\n5\n6\r",
                                    "-1 2 0\n1\n2\n",
                                    "0 2\n\n1\n2\n3"};
  for (int i = 0; i < 30; ++i) texts.push_back(random_polygon_text(random));
  long long block_lines = 0, in_place_lines = 0;
#if defined(_WIN32)
  std::printf(
      "skip  PolygonFile.BlocksHoldWhatTheReaderHandsOutLineByLine, read error at the end: "
      "no socket pair on Windows\n");
  const bool fail_cases[] = {false};
#else
  const bool fail_cases[] = {false, true};
#endif
  for (std::size_t t = 0; t < texts.size(); ++t) {
    for (const bool fail_at_end : fail_cases) {
      for (const long long stop_after : {-1LL, 2LL}) {
        SCOPED_TRACE("text " + std::to_string(t) + (fail_at_end ? ", read error at its end" : "") +
                     ", past the end stopping after " + std::to_string(stop_after));
        const auto lines = read(dir, texts[t], fail_at_end, stop_after, LineBlocks::not_taken);
        const auto blocks = read(dir, texts[t], fail_at_end, stop_after, LineBlocks::taken);
        const auto in_place =
            read<InPlaceRecorder>(dir, texts[t], fail_at_end, stop_after, LineBlocks::taken);
        EXPECT_EQ(lines.visits.block_lines, 0);
        const auto same_as_lines = [&](const auto& other, const char* how) {
          SCOPED_TRACE(how);
          ASSERT_EQ(other.visits.calls.size(), lines.visits.calls.size());
          for (std::size_t k = 0; k < lines.visits.calls.size(); ++k)
            ASSERT_EQ(other.visits.calls[k], lines.visits.calls[k]) << "call " << k;
          EXPECT_EQ(other.file.counts_read, lines.file.counts_read);
          EXPECT_EQ(other.file.vertices, lines.file.vertices);
          EXPECT_EQ(other.file.normals, lines.file.normals);
          EXPECT_EQ(other.file.polygons, lines.file.polygons);
          EXPECT_EQ(other.file.past_end, lines.file.past_end);
          EXPECT_EQ(other.failed, lines.failed);
          EXPECT_EQ(other.errors, lines.errors);
        };
        same_as_lines(blocks, "blocks");
        same_as_lines(in_place, "blocks and plain polygon lines in place");
        if (stop_after < 0) {
          EXPECT_EQ(lines.failed, fail_at_end);
        }
        block_lines += blocks.visits.block_lines;
        in_place_lines += in_place.visits.in_place_lines;
      }
    }
  }
  // The blocks were taken: most vertex, normal and polygon lines went in them.
  EXPECT_GT(block_lines, 150000);
  // And polygon lines taken in place, about 4,800 for each way the texts end.
  EXPECT_GT(in_place_lines, 2000 * static_cast<long long>(std::size(fail_cases)));
}

}  // namespace
}  // namespace zum
