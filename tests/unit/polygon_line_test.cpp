// Polygon lines: the rewrite's rules, and its fast paths against the general rewrite.
#include "merge/polygon_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <span>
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

constexpr DigitFlags kDecimal = DigitFlags::decimal;
constexpr DigitFlags kHexadecimal = DigitFlags::hexadecimal;
constexpr DigitFlags kBothReadings[] = {kDecimal, kHexadecimal};

const char* FormName(FlagForm form) {
  switch (form) {
    case FlagForm::letters:
      return " letters";
    case FlagForm::digits:
      return " digits";
    default:
      return "";
  }
}

// What `rewrite` writes for the line, then whether it read nine integers, whether one was held
// at its limit, and the form of its flag.
template <class Rewrite>
std::string Rewritten(Rewrite rewrite, std::string_view line, count_t vert_total,
                      count_t norm_total, DigitFlags digits) {
  Capture c;
  bool held = false;
  FlagForm form = FlagForm::other;
  const bool complete = rewrite(line, vert_total, norm_total, digits, c.out, held, form);
  return c.text() + (complete ? "complete" : "short") + (held ? " held" : "") + FormName(form);
}

std::string GeneralPolygonLine(std::string_view line, count_t vert_total, count_t norm_total,
                               DigitFlags digits = kDecimal) {
  return Rewritten(write_general_polygon_line, line, vert_total, norm_total, digits);
}

std::string PolygonLine(std::string_view line, count_t vert_total, count_t norm_total,
                        DigitFlags digits = kDecimal, const Kernels& table = kernels()) {
  return Rewritten(
      [&](std::string_view l, count_t v, count_t n, DigitFlags d, Writer& out, bool& held,
          FlagForm& form) { return write_polygon_line(l, v, n, d, out, held, form, table); },
      line, vert_total, norm_total, digits);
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
    FlagForm form;
    EXPECT_EQ(
        write_polygon_line(row.in, row.vert_total, row.norm_total, kDecimal, c.out, held, form),
        row.whole)
        << row.in;
    EXPECT_EQ(c.text(), row.out) << row.in;
    EXPECT_EQ(held, row.held) << row.in;
  }
}

// With -x every word of hexadecimal digits ended by white space is a flag in hexadecimal, digits
// alone too: a merged model's flags come back as they were written.
TEST(PolygonLine, HexadecimalReadingTakesDigitsAloneAsAMergeWroteThem) {
  const struct {
    const char* in;
    const char* out;
    bool whole;
    bool held = false;
  } rows[] = {
      {"10 0 1 2 3 0 1 2 3", "10 8 9 10 11 6 7 8 9\n", true},
      {"0010 0 0 0 0 0 0 0 0", "10 8 8 8 8 6 6 6 6\n", true},
      {"9 0 0 0 0 0 0 0 0", "9 8 8 8 8 6 6 6 6\n", true},
      {"12345678\t0 0 0 0 0 0 0 0", "12345678 8 8 8 8 6 6 6 6\n", true},
      {"1000000000000000 0 0 0 0 0 0 0 0", "1000000000000000 8 8 8 8 6 6 6 6\n", true},
      {"ff 0 0 0 0 0 0 0 0", "ff 8 8 8 8 6 6 6 6\n", true},
      // Past 16 significant digits, as flags with a letter: held at all ones.
      {"10000000000000000 0 0 0 0 0 0 0 0", "ffffffffffffffff 8 8 8 8 6 6 6 6\n", true, true},
      // What is not a word of hexadecimal digits ended by white space stays decimal.
      {"-1 0 0 0 0 0 0 0 0", "ffffffffffffffff 8 8 8 8 6 6 6 6\n", true},
      {"+12 0 0 0 0 0 0 0 0", "c 8 8 8 8 6 6 6 6\n", true},
      {"12x 0 0 0 0 0 0 0 0", "c 8 8 8 8 6 6 6 6\n", false},
      {"12", "c 8 8 8 8 6 6 6 6\n", false},
  };
  for (const auto& row : rows) {
    Capture c;
    bool held = false;
    FlagForm form;
    EXPECT_EQ(write_polygon_line(row.in, 8, 6, kHexadecimal, c.out, held, form), row.whole)
        << row.in;
    EXPECT_EQ(c.text(), row.out) << row.in;
    EXPECT_EQ(held, row.held) << row.in;
  }
}

// The forms the notice counts: digits alone from 10 up and words with a letter, each ended by
// white space; the same whichever reading is asked for.
TEST(PolygonLine, FlagForms) {
  const struct {
    const char* in;
    FlagForm form;
  } rows[] = {
      {"10 0 0 0 0 0 0 0 0", FlagForm::digits},
      {"0012 0 0 0 0 0 0 0 0", FlagForm::digits},
      {"99999999999999999999 0 0 0 0 0 0 0 0", FlagForm::digits},
      {"255\t0 0 0 0 0 0 0 0", FlagForm::digits},
      {"9 0 0 0 0 0 0 0 0", FlagForm::other},
      {"0009 0 0 0 0 0 0 0 0", FlagForm::other},
      {"+12 0 0 0 0 0 0 0 0", FlagForm::other},
      {"-12 0 0 0 0 0 0 0 0", FlagForm::other},
      {"12x 0 0 0 0 0 0 0 0", FlagForm::other},
      {"12", FlagForm::other},
      {"c 0 0 0 0 0 0 0 0", FlagForm::letters},
      {"1C\t0 0 0 0 0 0 0 0", FlagForm::letters},
      {"1ffffffffffffffff 0 0 0 0 0 0 0 0", FlagForm::letters},
      {"c", FlagForm::other},
  };
  for (const auto& row : rows) {
    for (DigitFlags digits : kBothReadings) {
      Capture c;
      bool held = false;
      FlagForm form = FlagForm::other;
      write_polygon_line(row.in, 0, 0, digits, c.out, held, form);
      EXPECT_EQ(form, row.form) << row.in;
    }
  }
}

TEST(PolygonLine, ShiftPastTheLimitsStaysExact) {
  Capture c;
  bool held = false;
  FlagForm form;
  write_polygon_line("0 9223372036854775807 0 0 0 0 0 0 -9223372036854775808", 10, -10, kDecimal,
                     c.out, held, form);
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
      // Flags of digits alone, which -x reads in hexadecimal.
      "0010 1 2 3 4 5 6 7 8",
      "+12 1 2 3 4 5 6 7 8",
      "99999999 1 2 3 4 5 6 7 8",
      "12345678 12345678 23456789 34567890 45678901 1 2 3 4",
      "123456789 1 2 3 4 5 6 7 8",
      "1234567890123456 1 2 3 4 5 6 7 8",
      "12345678901234567 1 2 3 4 5 6 7 8",
      "0000000000000000000000000010 1 2 3 4 5 6 7 8",
      "10\t1 2 3 4 5 6 7 8",
      "10",
      "10x 1 2 3 4 5 6 7 8",
      // Flags from 10 up on lines that the bit-mask paths give up after reading the flag.
      "16 1 2 3 4 5 6 7",
      "16 1 2 3 4 5 6 7 123456789",
      "10 99999999 1 1 1 1 1 1 1",
  };
}

const std::vector<std::pair<count_t, count_t>> kOffsets = {
    {0, 0}, {8, 6}, {12345678, 6172839}, {kMax, 1}, {kMax - 100, kMin + 100}, {-3, -4}};

TEST(WritePolygonLine, UsualAndUnusualLinesAsTheGeneralPath) {
  for (const Kernels* table : available_kernels()) {
    SCOPED_TRACE(std::string("kernel ") + table->name);
    for (const std::string& line : OddLines()) {
      for (auto [v, n] : kOffsets) {
        for (DigitFlags digits : kBothReadings) {
          EXPECT_EQ(PolygonLine(line, v, n, digits, *table), GeneralPolygonLine(line, v, n, digits))
              << '"' << line << "\" + " << v << ", " << n << (digits == kHexadecimal ? ", -x" : "");
        }
      }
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
  for (const Kernels* table : available_kernels()) {
    RandomPlainLines random;
    for (int i = 0; i < 20000; ++i) {
      const std::string line = random.line();
      const count_t v = random.offset(), n = random.offset();
      const DigitFlags digits = kBothReadings[i % 2];
      ASSERT_EQ(PolygonLine(line, v, n, digits, *table), GeneralPolygonLine(line, v, n, digits))
          << '"' << line << "\" + " << v << ", " << n << (digits == kHexadecimal ? ", -x" : "")
          << ", kernel " << table->name;
    }
  }
}

std::string CensusText(const FlagCensus& c) {
  return std::string(c.letters ? "letters, " : "") + std::to_string(c.digits) +
         " from 10 up, the first at " + (c.digits != 0 ? std::to_string(c.first_line) : "-");
}

// A block of lines rewritten in one call, against each line by the general path, its flags
// counted into `census` as line by line, the block's first line being line 100; and how many of
// its lines the bit-mask loop took.
long long ExpectBlockAsTheGeneralPath(const std::vector<std::string>& lines, count_t v, count_t n,
                                      DigitFlags digits, const FlagCensus& census,
                                      const Kernels& table) {
  std::string block, expected;
  FlagCensus expected_census = census;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    block += lines[i] + '\n';
    Capture c;
    bool held = false;
    FlagForm form;
    const bool nine = write_general_polygon_line(lines[i], v, n, digits, c.out, held, form);
    expected += c.text();
    if (!nine || held)
      expected += std::to_string(i) + (nine ? "complete" : "short") + (held ? " held" : "");
    expected_census.take(form, 100 + static_cast<long long>(i));
  }
  Capture c;
  FlagCensus got_census = census;
  write_polygon_lines(
      block, v, n, digits, c.out, got_census, 100,
      [&](long long index, bool nine, bool held) {
        c.out.write(std::to_string(index) + (nine ? "complete" : "short") + (held ? " held" : ""));
      },
      table);
  const std::string where = std::to_string(v) + ", " + std::to_string(n) +
                            (digits == kHexadecimal ? ", -x" : "") + ", kernel " + table.name;
  EXPECT_EQ(c.text(), expected) << where;
  EXPECT_EQ(CensusText(got_census), CensusText(expected_census)) << where;
  long long taken = 0;
  Capture plain;
  FlagCensus plain_census;
  write_plain_polygon_lines(block, v, n, digits, plain.out, taken, plain_census, 100, table);
  return taken;
}

// The same with either reading of flags, from an empty census and from one that counted a flag
// already, with every kernel the processor has; the fewest lines that a loop took.
long long ExpectBlockAsTheGeneralPath(const std::vector<std::string>& lines, count_t v, count_t n) {
  FlagCensus counted;
  counted.take(FlagForm::digits, 7);
  long long fewest = static_cast<long long>(lines.size());
  for (DigitFlags digits : kBothReadings) {
    for (const FlagCensus& census : {FlagCensus{}, counted}) {
      for (const Kernels* table : available_kernels()) {
        fewest = std::min(fewest, ExpectBlockAsTheGeneralPath(lines, v, n, digits, census, *table));
      }
    }
  }
  return fewest;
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
  // Plain lines of at most 64 bytes, more than a writer's buffer holds, all taken by the
  // bit-mask loop, which asks for room again as the buffer fills.
  std::vector<std::string> lines;
  for (std::uint64_t k = 0; k < 5000; ++k) {
    std::string line = std::to_string(k % 20);
    for (int i = 1; i < 9; ++i) line += ' ' + std::to_string(100000 + random.next(900000));
    lines.push_back(line);
  }
  static_assert(5000 * 56 > Writer::buffer_size);
  const long long taken = ExpectBlockAsTheGeneralPath(lines, 1234, 56);
  if (host_words) {
    EXPECT_EQ(taken, 5000);
  }
}

TEST(WritePolygonLines, EveryKernelAsTheGenericOnRandomBlocks) {
  const std::span<const Kernels* const> tables = available_kernels();
  if (!host_words || tables.size() < 2) ZUM_SKIP("no kernel but the generic one here");
  // Long blocks of usual lines, odd lines among them: cut short, or with a long tenth number,
  // which the 64-byte loop leaves to the general rules and the others do not.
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
    const DigitFlags digits = kBothReadings[i % 2];
    auto rewrite = [&](const Kernels& table) {
      Capture c;
      FlagCensus flags;
      std::string told;
      write_polygon_lines(
          block, v, n, digits, c.out, flags, 1,
          [&](long long index, bool nine, bool held) {
            told += std::to_string(index) + (nine ? "" : " short") + (held ? " held" : "");
          },
          table);
      return c.text() + "told: " + told + ", census: " + CensusText(flags);
    };
    const std::string generic = rewrite(*kernels_named("generic"));
    for (const Kernels* table : tables) {
      ASSERT_EQ(rewrite(*table), generic) << v << ", " << n << ", kernel " << table->name;
    }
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
  for (const Kernels* table : available_kernels()) {
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      std::string_view line(text.data(), cut);
      EXPECT_EQ(PolygonLine(line, 10, 20, kDecimal, *table), GeneralPolygonLine(line, 10, 20))
          << cut << ", kernel " << table->name;
    }
  }
}

}  // namespace
}  // namespace zum
