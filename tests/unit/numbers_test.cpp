#include "model/numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "capture.h"

namespace zum {
namespace {

using testing::Capture;
constexpr count_t max = std::numeric_limits<count_t>::max();
constexpr count_t min = std::numeric_limits<count_t>::min();

std::string Decimal(__int128 v) {
  if (v >= min && v <= max) return std::to_string(static_cast<count_t>(v));
  bool negative = v < 0;
  std::string s;
  for (__int128 m = negative ? -v : v; m != 0; m /= 10)
    s.insert(s.begin(), char('0' + int(m % 10)));
  return negative ? "-" + s : s;
}

TEST(Numbers, ReadIntConvertsLikeTheCLibrary) {
  const struct {
    const char* text;
    bool read;
    count_t value;
    std::size_t end;
  } rows[] = {
      {"42", true, 42, 2},
      {" \t-7x", true, -7, 4},
      {"+3", true, 3, 2},
      {"x1", false, 0, 0},
      {"-", false, 0, 0},
      {"", false, 0, 0},
      {"- 1", false, 0, 0},
      {"99999999999999999999", true, max, 20},
      {"-9223372036854775808", true, min, 20},
      {"-99999999999999999999", true, min, 21},
  };
  for (const auto& row : rows) {
    std::size_t pos = 0;
    count_t value = 0;
    bool held = false;
    EXPECT_EQ(read_int(row.text, pos, value, held), row.read) << row.text;
    EXPECT_EQ(value, row.value) << row.text;
    EXPECT_EQ(pos, row.end) << row.text;
    // Held exactly when the digits are past the range; the limits themselves fit.
    EXPECT_EQ(held,
              std::string_view(row.text).find("99999999999999999999") != std::string_view::npos)
        << row.text;
  }
  EXPECT_EQ(leading_int("x", 5), 5);
  bool held = false;
  EXPECT_EQ(leading_int("9223372036854775807 x", 5, held), max);
  EXPECT_FALSE(held);
  EXPECT_EQ(leading_int("9223372036854775808", 5, held), max);
  EXPECT_TRUE(held);
}

TEST(Numbers, TotalsHoldAtTheLimits) {
  EXPECT_EQ(add_counts(max, 1), max);
  EXPECT_EQ(add_counts(min, -1), min);
  EXPECT_EQ(add_counts(2, -3), -1);
  bool held = false;
  EXPECT_EQ(add_counts(max - 1, 1, held), max);
  EXPECT_EQ(add_counts(min, max, held), -1);
  EXPECT_FALSE(held);
  EXPECT_EQ(add_counts(min + 1, -2, held), min);
  EXPECT_TRUE(held);
  EXPECT_EQ(add_counts(0, 0, held), 0);
  EXPECT_TRUE(held);  // never cleared: one flag gathers a line's numbers
}

TEST(Numbers, ShiftedDigitsAreExactWithoutLeadingZeros) {
  const struct {
    const char* digits;
    count_t offset;
    const char* out;
  } rows[] = {
      {"0", 0, "0"},
      {"", 4, "4"},
      {"000", 0, "0"},
      {"007", 3, "10"},
      {"5", -10, "-5"},
      {"9223372036854775807", max, "18446744073709551614"},
      {"99999999999999999999999999999999999999", 1, "100000000000000000000000000000000000000"},
      {"100000000000000000000000000000000000000", -1, "99999999999999999999999999999999999999"},
      {"123456789012345678901234567890123456789012345", min,
       "123456789012345678901234558666751419934236537"},
      {"000123456789012345678901234567890123456789012345", 0,
       "123456789012345678901234567890123456789012345"},
  };
  for (const auto& row : rows) {
    Capture c;
    write_shifted(c.out, row.digits, row.offset);
    EXPECT_EQ(c.text(), row.out) << row.digits << " + " << row.offset;
  }
}

TEST(Numbers, HexadecimalAndWideOutput) {
  Capture c;
  write_hex(c.out, 10);
  c.out.put(' ');
  write_hex(c.out, 0);
  c.out.put(' ');
  write_wide(c.out, static_cast<__int128>(min) - 1);
  c.out.put(' ');
  write_wide(c.out, static_cast<__int128>(max) * 4);
  EXPECT_EQ(c.text(), "a 0 -9223372036854775809 36893488147419103228");

  // Flags from 16 up, and negative ones as their 64-bit patterns.
  Capture hex;
  for (const count_t flag : {count_t{16}, count_t{0xb2d05e00}, count_t{-1}, min}) {
    write_hex(hex.out, flag);
    hex.out.put(' ');
  }
  EXPECT_EQ(hex.text(), "10 b2d05e00 ffffffffffffffff 8000000000000000 ");
}

// The fast paths of the decimal conversions give what the general ones give.
TEST(PutInt, MatchesToChars) {
  std::vector<count_t> values = {0, max, min, max - 1, min + 1};
  for (count_t p = 1;; p *= 10) {
    for (count_t d = -2; d <= 2; ++d) values.insert(values.end(), {p + d, -p + d, 2 * p + d});
    if (p > max / 10) break;
  }
  for (count_t v = -1100; v <= 1100; ++v) values.push_back(v);
  std::uint64_t s = 88172645463325252ULL;
  for (int i = 0; i < 100000; ++i) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    values.push_back(static_cast<count_t>(s >> (s % 64)));
  }
  for (count_t v : values) {
    char got[24], want[24];
    std::string_view a(got, static_cast<std::size_t>(put_int(got, v) - got));
    std::string_view b(want,
                       static_cast<std::size_t>(std::to_chars(want, want + 24, v).ptr - want));
    ASSERT_EQ(a, b) << v;
  }
}

TEST(WriteShifted, ShortAndLongNumbersAlike) {
  const std::vector<std::string> digits = {"",
                                           "0",
                                           "007",
                                           "123456789012345678",
                                           "999999999999999999",
                                           "1234567890123456789",
                                           "9223372036854775807",
                                           "9223372036854775808",
                                           "000000000000000000000042"};
  const std::vector<count_t> offsets = {0, 1, 100, -5, max, min, max - 7};
  for (const std::string& d : digits) {
    for (count_t off : offsets) {
      __int128 value = 0;
      for (char c : d) value = value * 10 + (c - '0');
      Capture c;
      write_shifted(c.out, d, off);
      EXPECT_EQ(c.text(), Decimal(value + off)) << d << " + " << off;
    }
  }
}

}  // namespace
}  // namespace zum
