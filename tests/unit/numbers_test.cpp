#include "merge/numbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "capture.h"

namespace zum {
namespace {

using testing::Capture;
constexpr count_t max = std::numeric_limits<count_t>::max();
constexpr count_t min = std::numeric_limits<count_t>::min();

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
    EXPECT_EQ(read_int(row.text, pos, value), row.read) << row.text;
    EXPECT_EQ(value, row.value) << row.text;
    EXPECT_EQ(pos, row.end) << row.text;
  }
  EXPECT_EQ(leading_int("x", 5), 5);
}

TEST(Numbers, TotalsHoldAtTheLimits) {
  EXPECT_EQ(add_counts(max, 1), max);
  EXPECT_EQ(add_counts(min, -1), min);
  EXPECT_EQ(add_counts(2, -3), -1);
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
}

}  // namespace
}  // namespace zum
