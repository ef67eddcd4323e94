// Polygon lines: the rewrite's rules, and its fast paths against the general rewrite.
#include "merge/polygon_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "skip.h"

namespace zum {
namespace {

using testing::Capture;

constexpr count_t kMax = std::numeric_limits<count_t>::max();
constexpr count_t kMin = std::numeric_limits<count_t>::min();

// What `rewrite` writes for the line, then whether it read nine integers, and whether one was
// held at its limit.
std::string Rewritten(bool (*rewrite)(std::string_view, count_t, count_t, Writer&, bool&),
                      std::string_view line, count_t vert_total, count_t norm_total) {
  Capture c;
  bool held = false;
  const bool complete = rewrite(line, vert_total, norm_total, c.out, held);
  return c.text() + (complete ? "complete" : "short") + (held ? " held" : "");
}

std::string GeneralPolygonLine(std::string_view line, count_t vert_total, count_t norm_total) {
  return Rewritten(write_general_polygon_line, line, vert_total, norm_total);
}

std::string PolygonLine(std::string_view line, count_t vert_total, count_t norm_total) {
  return Rewritten(write_polygon_line, line, vert_total, norm_total);
}

TEST(PolygonLine, ShiftsIndicesAndWritesTheFlagInHexadecimal) {
  const struct {
    const char* in;
    count_t vert_total, norm_total;
    const char* out;
    bool whole;
    bool held = false;
  } rows[] = {
      {"12 0 1 2 3 0 1 2 3", 8, 6, "c 8 9 10 11 6 7 8 9\n", true},
      {"12 0 1 2 3 0 1 2 3", 0, 0, "c 0 1 2 3 0 1 2 3\n", true},
      {"255  -1\t2 3 4   5 6 7 8 extra", 1, 1, "ff 0 3 4 5 6 7 8 9\n", true},
      {"-1 0 0 0 0 0 0 0 0", 0, 0, "ffffffffffffffff 0 0 0 0 0 0 0 0\n", true},
      {"3000000000 2147483647 0 0 0 0 0 0 0", 1, 0, "b2d05e00 2147483648 1 1 1 0 0 0 0\n", true},
      // A flag an earlier merge wrote with a letter is read back in hexadecimal.
      {"c 8 9 10 11 6 7 8 9", 5, 5, "c 13 14 15 16 11 12 13 14\n", true},
      {"1C\t0 0 0 0 0 0 0 0", 0, 0, "1c 0 0 0 0 0 0 0 0\n", true},
      {"ffffffffffffffff 0 0 0 0 0 0 0 0", 0, 0, "ffffffffffffffff 0 0 0 0 0 0 0 0\n", true},
      {"000b2d05e00 0 0 0 0 0 0 0 0", 0, 0, "b2d05e00 0 0 0 0 0 0 0 0\n", true},
      // Digits alone stay decimal: sixteen written as 10 comes back as ten.
      {"10 0 0 0 0 0 0 0 0", 0, 0, "a 0 0 0 0 0 0 0 0\n", true},
      // Fields that could not be read are 0, never left over from an earlier line.
      {"g 8 9 10 11 6 7 8 9", 5, 5, "0 5 5 5 5 5 5 5 5\n", false},
      {"1x 8 9 10 11 6 7 8 9", 5, 5, "1 5 5 5 5 5 5 5 5\n", false},
      {"0x1f 8 9 10 11 6 7 8 9", 5, 5, "0 5 5 5 5 5 5 5 5\n", false},
      {"c", 0, 0, "0 0 0 0 0 0 0 0 0\n", false},
      {"1 2 3", 0, 0, "1 2 3 0 0 0 0 0 0\n", false},
      {"1 2 x 4 5 6 7 8 9", 0, 0, "1 2 0 0 0 0 0 0 0\n", false},
      // Fields past the 64-bit range are held at its limits and told.
      {"99999999999999999999 0 0 0 0 0 0 0 0", 0, 0, "7fffffffffffffff 0 0 0 0 0 0 0 0\n", true,
       true},
      {"1ffffffffffffffff 0 0 0 0 0 0 0 0", 0, 0, "ffffffffffffffff 0 0 0 0 0 0 0 0\n", true, true},
      {"0 -99999999999999999999 0 0 0 0 0 0 0", 1, 0, "0 -9223372036854775807 1 1 1 0 0 0 0\n",
       true, true},
      {"0 9223372036854775808 x", 0, 0, "0 9223372036854775807 0 0 0 0 0 0 0\n", false, true},
  };
  for (const auto& row : rows) {
    Capture c;
    bool held = false;
    EXPECT_EQ(write_polygon_line(row.in, row.vert_total, row.norm_total, c.out, held), row.whole)
        << row.in;
    EXPECT_EQ(c.text(), row.out) << row.in;
    EXPECT_EQ(held, row.held) << row.in;
  }
}

TEST(PolygonLine, ShiftPastTheLimitsStaysExact) {
  Capture c;
  bool held = false;
  write_polygon_line("0 9223372036854775807 0 0 0 0 0 0 -9223372036854775808", 10, -10, c.out,
                     held);
  EXPECT_EQ(c.text(), "0 9223372036854775817 10 10 10 -10 -10 -10 -9223372036854775818\n");
  EXPECT_FALSE(held);  // the values read fit; the shift is exact
}

// Lines for the fast paths to tell apart from the usual ones, and the usual ones around them.
std::vector<std::string> OddLines() {
  return {
      "0 0 1 2 3 0 1 2 3",
      "12 4 5 6 7 1 1 1 1",
      "255 1000000 1000001 1001001 1001000 500000 500001 500000 500002",
      "0 12345678 23456789 34567890 45678901 1 2 3 4",
      "0 123456789 234567890 345678901 456789012 99999999 100000000 7 8",
      "16 1 2 3 4 5 6 7 8",
      "-1 -2 +3 -0 +0 0007 -0008 9 10",
      "1\t2  3 \v4\f5\r6 7 8 9",
      "1 2 3 4 5 6 7 8 9\r",
      "c 1 2 3 4 5 6 7 8\r",
      "   1 2 3 4 5 6 7 8 9",
      "1 2 3 4 5 6 7 8 9 10 11",
      "1 2 3 4 5 6 7 8 9trailing",
      "1-2-3-4-5-6-7-8-9",
      "1 2 3 4 5 6 7 8",
      "1 2 3 x 5 6 7 8 9",
      "",
      "a",
      "123456789012345678 1 2 3 4 5 6 7 8",
      "1234567890123456789 1 2 3 4 5 6 7 8",
      "1 999999999999999999 2 3 4 5 6 7 8",
      "1 9223372036854775807 2 3 4 5 6 7 8",
      "1 99999999999999999999999 2 3 4 5 6 7 8",
      "1 9999999999999999999 2 3 4 5 6 7 8",
      "-9223372036854775809 1 2 3 4 5 6 7 8",
      "1 -9223372036854775808 2 3 4 5 6 7 8",
      "1 2 3 4 5 6 7 8 12345678",
      "1 2 3 4 5 6 7 8 123456789",
      "- 1 2 3 4 5 6 7 8 9",
      "1 2 3 4 5 6 7 8 +",
      // Around the 64 bytes of the bit-mask path: 64, 65 and 63 bytes.
      "1 12345678 12345678 12345678 12345678 1234567 1234567 1234567 12",
      "1 12345678 12345678 12345678 12345678 1234567 1234567 1234567 123",
      "1 12345678 12345678 12345678 12345678 1234567 1234567 1234567 1",
      "  0   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15 ",
      std::string(64, '6'),
      std::string(63, '6'),
      "1 2 3 4 5 6 7 8 " + std::string(48, '6'),
      "1 2 3 4 5 6 7 8 9 " + std::string(1, '\0'),
      "1 2 3 4 5 6 7 8 9 \x80",
      "1 2 3 4 5 6 7 8 \xb9",
      "1 2 3 4 5 6 7 8 /",
      "1 2 3 4 5 6 7 8 :",
      // Flags written by an earlier merge: hexadecimal words with a letter, ended by white space.
      "c 0 1 2 3 0 1 2 3",
      "ff 1000000 1000001 1001001 1001000 500000 500001 500000 500002",
      "1c\t12345678 23456789 34567890 45678901 1 2 3 4",
      "FfA0 1 2 3 4 5 6 7 8",
      "ffffffffffffffff 1 2 3 4 5 6 7 8",
      "0000000000000000000000000a 1 2 3 4 5 6 7 8",
      "1ffffffffffffffff 1 2 3 4 5 6 7 8",
      "e 99999999999999999999 2 3 4 5 6 7 8",
      "a 1 2 3 4 5 6 7 8 9",
      "a 1 2 3 4 5 6 7",
      "a\r1 2 3 4 5 6 7 8",
      "   b 1 2 3 4 5 6 7 8",
      "c 1 2 3 4 5 6 7 " + std::string(48, '6'),
      // Words that are not such a flag: the decimal reading stops in them.
      "c",
      std::string("c") + '\0' + " 1 2 3 4 5 6 7 8",
      "g 1 2 3 4 5 6 7 8",
      "1x 1 2 3 4 5 6 7 8",
      "0x1f 1 2 3 4 5 6 7 8",
      "-c 1 2 3 4 5 6 7 8",
      "+a 1 2 3 4 5 6 7 8",
      "c- 1 2 3 4 5 6 7 8",
      "1 c 2 3 4 5 6 7 8",
      "10 1 2 3 4 5 6 7 8",
  };
}

const std::vector<std::pair<count_t, count_t>> kOffsets = {
    {0, 0}, {8, 6}, {12345678, 6172839}, {kMax, 1}, {kMax - 100, kMin + 100}, {-3, -4}};

TEST(WritePolygonLine, UsualAndUnusualLinesAsTheGeneralPath) {
  for (const std::string& line : OddLines()) {
    for (auto [v, n] : kOffsets) {
      EXPECT_EQ(PolygonLine(line, v, n), GeneralPolygonLine(line, v, n))
          << '"' << line << "\" + " << v << ", " << n;
    }
  }
}

// Digits and blanks alone (but for some flags), numbers of up to 8 digits (some with leading
// zeros, some all nines, to carry) and offsets of up to 8 digits: the decimal addition and its
// limits.
class RandomPlainLines {
 public:
  std::string line() {
    std::string text = flag();
    for (int k = 1; k < 9; ++k) text += std::string(1 + (next(8) == 0), ' ') + number();
    return text;
  }
  count_t offset() {
    switch (next(5)) {
      case 0:
        return 0;
      case 1:
        return 100000000 - 1 - static_cast<count_t>(next(3));
      case 2:
        return static_cast<count_t>(next(10));
      default:
        return static_cast<count_t>(next(std::uint64_t{1} << (1 + next(27))));
    }
  }
  std::uint64_t next(std::uint64_t n) {
    s_ ^= s_ << 13, s_ ^= s_ >> 7, s_ ^= s_ << 17;
    return s_ % n;
  }

 private:
  std::string number() {
    switch (next(6)) {
      case 0:
        return std::string(1 + next(8), '9');
      case 1:
        return std::string(next(4), '0') + std::to_string(next(10000));
      case 2:
        return "0";
      default:
        return std::to_string(next(std::uint64_t{1} << (1 + next(27))));
    }
  }
  // Now and then a flag in hexadecimal, as a merge writes it: the bit-mask paths leave it to
  // the usual path.
  std::string flag() {
    if (next(8) != 0) return number();
    char text[20];
    const std::uint64_t v = next(std::uint64_t{1} << (1 + next(40)));
    return std::string(text, std::to_chars(text, text + 20, v, 16).ptr) + "a";
  }

  std::uint64_t s_ = 0x9E3779B97F4A7C15ULL;
};

TEST(WritePolygonLine, RandomPlainLinesAsTheGeneralPath) {
  RandomPlainLines random;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = random.line();
    const count_t v = random.offset(), n = random.offset();
    ASSERT_EQ(PolygonLine(line, v, n), GeneralPolygonLine(line, v, n))
        << '"' << line << "\" + " << v << ", " << n;
  }
}

// A block of lines rewritten in one call, against each line by the general path; and how many
// of its lines the bit-mask loop took.
long long ExpectBlockAsTheGeneralPath(const std::vector<std::string>& lines, count_t v, count_t n,
                                      Vectors vectors) {
  std::string block, expected;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    block += lines[i] + '\n';
    const std::string general = GeneralPolygonLine(lines[i], v, n);
    const std::size_t end = general.rfind('\n') + 1;
    expected += general.substr(0, end);
    if (general.substr(end) != "complete") expected += std::to_string(i) + general.substr(end);
  }
  Capture c;
  std::string told;
  write_polygon_lines(
      block, v, n, c.out,
      [&](long long index, bool nine, bool held) {
        told = std::to_string(index) + (nine ? "complete" : "short") + (held ? " held" : "");
        c.out.write(told);
      },
      vectors);
  EXPECT_EQ(c.text(), expected) << v << ", " << n
                                << (vectors == Vectors::narrow ? ", narrow vectors" : "");
  long long taken = 0;
  Capture plain;
  write_plain_polygon_lines(block, v, n, plain.out, taken, vectors);
  return taken;
}

// The same with the widest vectors the processor has, and with the narrow ones every x86-64
// processor has; the fewer lines that either loop took.
long long ExpectBlockAsTheGeneralPath(const std::vector<std::string>& lines, count_t v, count_t n) {
  const long long wide = ExpectBlockAsTheGeneralPath(lines, v, n, Vectors::best);
  return std::min(wide, ExpectBlockAsTheGeneralPath(lines, v, n, Vectors::narrow));
}

TEST(WritePolygonLines, BlocksAsTheGeneralPath) {
  // Each odd line alone, and all of them between usual lines, with every offset.
  for (const std::string& line : OddLines()) {
    for (auto [v, n] : kOffsets) {
      SCOPED_TRACE('"' + line + '"');
      ExpectBlockAsTheGeneralPath({line}, v, n);
      ExpectBlockAsTheGeneralPath({"1 2 3 4 5 6 7 8 9", line, "0 1 2 3 4 5 6 7 8"}, v, n);
    }
  }
  RandomPlainLines random;
  for (int i = 0; i < 40; ++i) {
    std::vector<std::string> lines;
    const std::uint64_t size = random.next(1000);
    for (std::uint64_t k = 0; k < size; ++k) lines.push_back(random.line());
    // Lines that end the loop, anywhere in the block, the last line included.
    if (!lines.empty() && random.next(2) == 0)
      lines[random.next(lines.size())] = "1 -2 3 4 5 6 7 8 9";
    ExpectBlockAsTheGeneralPath(lines, random.offset(), random.offset());
  }
}

TEST(WritePolygonLines, WideVectorsAsNarrowOnRandomBlocks) {
  if (!host_words || !wider_vectors()) ZUM_SKIP("no vectors wider than 16 bytes here");
  // Long blocks of usual lines, odd lines among them: cut short, or with a long tenth number,
  // which the wide loop leaves to the general rules and the narrow one does not.
  RandomPlainLines random;
  for (int i = 0; i < 200; ++i) {
    std::string block;
    const std::uint64_t size = 1 + random.next(300);
    for (std::uint64_t k = 0; k < size; ++k) {
      std::string line = random.line();
      if (random.next(50) == 0) line += " 123456789";
      if (random.next(50) == 0) line = line.substr(0, random.next(line.size() + 1));
      block += line + '\n';
    }
    const count_t v = random.offset(), n = random.offset();
    std::string told[2], written[2];
    for (int w = 0; w < 2; ++w) {
      Capture c;
      write_polygon_lines(
          block, v, n, c.out,
          [&](long long index, bool nine, bool held) {
            told[w] += std::to_string(index) + (nine ? "" : " short") + (held ? " held" : "");
          },
          w == 0 ? Vectors::best : Vectors::narrow);
      written[w] = c.text();
    }
    ASSERT_EQ(written[0], written[1]) << v << ", " << n;
    ASSERT_EQ(told[0], told[1]);
  }
}

TEST(WritePolygonLines, UsualLinesTakeTheBitMaskLoop) {
  if (!host_words) ZUM_SKIP("no bit-mask paths in this build");
  const std::vector<std::string> lines(300, "12 100 20001 3 45 6 7 8 999");
  EXPECT_EQ(ExpectBlockAsTheGeneralPath(lines, 12345, 678), 300);
  EXPECT_EQ(ExpectBlockAsTheGeneralPath({"1 2 3 4 5 6 7 8 9", "-1 2 3 4 5 6 7 8 9"}, 0, 0), 1);
}

TEST(WritePolygonLine, NumbersReadOnlyWithinTheLine) {
  // The eight-byte reads stop at the line's end: what follows it in memory is not a digit of it.
  const std::string text = "1 2 3 4 5 6 7 8 9876543210";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    std::string_view line(text.data(), cut);
    EXPECT_EQ(PolygonLine(line, 10, 20), GeneralPolygonLine(line, 10, 20)) << cut;
  }
}

}  // namespace
}  // namespace zum
