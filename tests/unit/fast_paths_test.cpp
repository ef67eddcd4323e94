// The fast paths of the number conversions and the polygon line give what the general ones give.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/writer.h"
#include "merge/numbers.h"
#include "merge/polygons.h"

namespace zum {
namespace {

constexpr count_t kMax = std::numeric_limits<count_t>::max();
constexpr count_t kMin = std::numeric_limits<count_t>::min();

// What `write` puts out through a Writer.
std::string Written(const std::function<void(Writer&)>& write) {
  int fd = ::memfd_create("fast_paths_test", 0);
  EXPECT_GE(fd, 0);
  Writer out;
  out.attach(::dup(fd), "memfd");
  write(out);
  EXPECT_TRUE(out.close());
  std::string text;
  char chunk[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, got);
  ::close(fd);
  return text;
}

std::string Decimal(__int128 v) {
  if (v >= kMin && v <= kMax) return std::to_string(static_cast<count_t>(v));
  bool negative = v < 0;
  std::string s;
  for (__int128 m = negative ? -v : v; m != 0; m /= 10)
    s.insert(s.begin(), char('0' + int(m % 10)));
  return negative ? "-" + s : s;
}

// The polygon line as the general path writes it: read_polygon_fields, write_hex and
// write_wide; then whether all nine were read, and whether one was held at its limit.
std::string GeneralPolygonLine(std::string_view line, count_t vert_total, count_t norm_total) {
  bool complete = false, held = false;
  std::string text = Written([&](Writer& out) {
    count_t field[9] = {};
    std::size_t pos = 0;
    complete = read_polygon_fields(line, pos, field, held) == 9;
    write_hex(out, field[0]);
    for (int k = 1; k < 9; ++k) {
      out.put(' ');
      write_wide(out, static_cast<__int128>(field[k]) + (k <= 4 ? vert_total : norm_total));
    }
    out.put('\n');
  });
  return text + (complete ? "complete" : "short") + (held ? " held" : "");
}

std::string PolygonLine(std::string_view line, count_t vert_total, count_t norm_total) {
  bool complete = false, held = false;
  std::string text = Written(
      [&](Writer& out) { complete = write_polygon_line(line, vert_total, norm_total, out, held); });
  return text + (complete ? "complete" : "short") + (held ? " held" : "");
}

TEST(PutInt, MatchesToChars) {
  std::vector<count_t> values = {0, kMax, kMin, kMax - 1, kMin + 1};
  for (count_t p = 1;; p *= 10) {
    for (count_t d = -2; d <= 2; ++d) values.insert(values.end(), {p + d, -p + d, 2 * p + d});
    if (p > kMax / 10) break;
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
  const std::vector<count_t> offsets = {0, 1, 100, -5, kMax, kMin, kMax - 7};
  for (const std::string& d : digits) {
    for (count_t off : offsets) {
      __int128 value = 0;
      for (char c : d) value = value * 10 + (c - '0');
      EXPECT_EQ(Written([&](Writer& out) { write_shifted(out, d, off); }), Decimal(value + off))
          << d << " + " << off;
    }
  }
}

TEST(WritePolygonLine, UsualAndUnusualLinesAsTheGeneralPath) {
  const std::vector<std::string> lines = {
      "0 0 1 2 3 0 1 2 3",
      "12 4 5 6 7 1 1 1 1",
      "255 1000000 1000001 1001001 1001000 500000 500001 500000 500002",
      "0 12345678 23456789 34567890 45678901 1 2 3 4",
      "0 123456789 234567890 345678901 456789012 99999999 100000000 7 8",
      "16 1 2 3 4 5 6 7 8",
      "-1 -2 +3 -0 +0 0007 -0008 9 10",
      "1\t2  3 \v4\f5\r6 7 8 9",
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
  const std::vector<std::pair<count_t, count_t>> offsets = {
      {0, 0}, {8, 6}, {12345678, 6172839}, {kMax, 1}, {kMax - 100, kMin + 100}, {-3, -4}};
  for (const std::string& line : lines) {
    for (auto [v, n] : offsets) {
      EXPECT_EQ(PolygonLine(line, v, n), GeneralPolygonLine(line, v, n))
          << '"' << line << "\" + " << v << ", " << n;
    }
  }
}

TEST(WritePolygonLine, RandomPlainLinesAsTheGeneralPath) {
  // Digits and blanks alone (but for some flags), numbers of up to 8 digits (some with leading
  // zeros, some all nines, to carry) and offsets of up to 8 digits: the decimal addition and its
  // limits.
  std::uint64_t s = 0x9E3779B97F4A7C15ULL;
  auto next = [&s](std::uint64_t n) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    return s % n;
  };
  auto number = [&]() -> std::string {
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
  };
  auto offset = [&]() -> count_t {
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
  };
  // Now and then a flag in hexadecimal, as a merge writes it: letters take the general path.
  auto flag = [&]() -> std::string {
    if (next(8) != 0) return number();
    char text[20];
    const std::uint64_t v = next(std::uint64_t{1} << (1 + next(40)));
    return std::string(text, std::to_chars(text, text + 20, v, 16).ptr) + "a";
  };
  for (int i = 0; i < 20000; ++i) {
    std::string line = flag();
    for (int k = 1; k < 9; ++k) line += std::string(1 + (next(8) == 0), ' ') + number();
    const count_t v = offset(), n = offset();
    ASSERT_EQ(PolygonLine(line, v, n), GeneralPolygonLine(line, v, n))
        << '"' << line << "\" + " << v << ", " << n;
  }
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
