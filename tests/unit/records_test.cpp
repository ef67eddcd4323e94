// Record rewriting: polygon lists, material records, group index lines and headers.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "capture.h"
#include "merge/groups.h"
#include "merge/materials.h"
#include "merge/polylist.h"
#include "model/groups.h"

namespace zum {
namespace {

using testing::Capture;

struct Row {
  const char* in;
  const char* out;
};

std::string material(std::string_view line, count_t poly_total, count_t tex_total) {
  Capture c;
  rewrite_material(line, poly_total, tex_total, c.out);
  return c.text();
}

std::string index_line(std::string_view line, count_t poly_total) {
  Capture c;
  rewrite_index_line(line, poly_total, c.out);
  return c.text();
}

TEST(MaterialRecord, ShiftsPolygonsAndTexturesAfterEarlierInputs) {
  // 100 polygons and 4 textures came before this input.
  const Row rows[] = {
      {"12 0 A K 1 2 3", "112 0 A K 1 2 3"},
      {"0-5 0 A K 1 2 3", "100-105 0 A K 1 2 3"},
      {"0, 3,7 1 A K 1 2 3", "100,103,107 1 A K 1 2 3"},
      {"3 - 4 0 A K 9", "103 -104 0 A K 9"},
      {"0-3,8-9 0 A K 5", "100-103,108-109 0 A K 5"},
      {"7 0 A T 2 0 0 64 64", "107 0 A T 6 0 0 64 64"},
      {"0-3,8 0 A D 11 5 5", "100-103,108 0 A D 15 5 5"},
      {"9 0 A H 0 5", "109 0 A H 4 5"},
      {"7 0 A t 2 0 0", "107 0 A t 2 0 0"},
      {"007 0 A T 01 2", "107 0 A T 5 2"},
      {"5 0 A T -1 2", "105 0 A T -5 2"},
      {"5 0 A T x 9", "105 0 A T x 13"},
      {"5 0 A T", "105 0 A T4"},
      {"5 0 AT3", "105 0 AT7"},
      {"5 A T 3", "105 A T 7"},
      {"1 2 3 4", "101 2 3 4"},
      {"5, 0 A K", "105,100 A K"},
      {"0--3 0 A K", "100--3 0 A K"},
      {"0--1 0 A K", "100--1 0 A K"},  // the own group's empty range is an index line's alone
      {"A T 3 0", "A T 7 0"},
      {"x 1 2", "x 1 2"},
      {"-5 0 A T 3", "-5 0 A T 3"},
      {"5 0 A T 3\r", "105 0 A T 7\r"},
      // Records cut short before their single character or type letter keep what they have.
      {"5", "105"},
      {"5-", "105-"},
      {"5, ", "105, "},
      {"5 0 A", "105 0 A"},
      {"5 0 A ", "105 0 A "},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(material(row.in, 100, 4), row.out) << row.in;
}

TEST(MaterialRecord, FirstInputDropsOnlyLeadingZerosAndSpaceAfterSeparators) {
  EXPECT_EQ(material("007, 010 0 A D 003 1", 0, 0), "7,10 0 A D 3 1");
}

TEST(MaterialRecord, NumbersOfAnyLengthShiftExactly) {
  const Row rows[] = {
      {"2147483647 0 A T 2147483647", "2147483747 0 A T 2147483651"},
      {"9223372036854775807 0 A K", "9223372036854775907 0 A K"},
      {"99999999999999999999999999999999999999999999 0 A K",
       "100000000000000000000000000000000000000000099 0 A K"},
  };
  for (const Row& row : rows) EXPECT_EQ(material(row.in, 100, 4), row.out) << row.in;
  // Totals can be negative when inputs declare negative counts.
  EXPECT_EQ(material("100000000000000000000000000000000000000000000 0 A K", -1, 0),
            "99999999999999999999999999999999999999999999 0 A K");
  EXPECT_EQ(material("3 0 A K", -5, 0), "-2 0 A K");
}

TEST(MaterialRecord, LongRecordIsRewrittenWhole) {
  std::string in = "1,2,3";
  std::string out = "101,102,103";
  for (int k = 0; k < 2000; ++k) {
    in += ",4";
    out += ",104";
  }
  EXPECT_EQ(material(in + " 0 A T 1" + std::string(3000, 'x'), 100, 4),
            out + " 0 A T 5" + std::string(3000, 'x'));
}

TEST(GroupIndexLine, ShiftsThePolygonListOnly) {
  // 100 polygons came before this input.
  const Row rows[] = {
      {"0-3,8,10-12", "100-103,108,110-112"},
      {"007,010", "107,110"},
      {"1, 2", "101,102"},
      {"1 - 5", "101 -105"},
      {"1 2 3", "101 2 3"},
      {"1-5 rest", "101-105 rest"},
      {"5,", "105,"},
      {"1, x", "101, x"},
      {"x1-5", "x1-5"},
      {"-5", "-5"},
      {"1-5 \t\r", "101-105 \t\r"},
  };
  for (const Row& row : rows) EXPECT_EQ(index_line(row.in, 100), row.out) << row.in;
  EXPECT_EQ(index_line("007", 0), "7");
}

// The own group that a merge writes for a first input without polygons, 0--1, merged again
// after other polygons: still the empty range t-(t-1). Any other list is scanned as ever.
TEST(GroupIndexLine, EmptyRangeOfAFirstInputWithoutPolygonsStaysEmpty) {
  const Row rows[] = {
      // The range, and what the line holds after it.
      {"0--1", "100-99"},
      {"0--1 \t\r", "100-99 \t\r"},
      {"0--1 rest", "100-99 rest"},
      {"0--1 x-5", "100-99 x-5"},
      {"000--1", "100-99"},
      // Other lists: a number, a letter or a separator after it would make it one.
      {"0--10", "100--10"},
      {"0--1,5", "100--1,5"},
      {"0--1x", "100--1x"},
      {"0--1 -5", "100--1 -5"},
      {"0--1\t, 5", "100--1\t, 5"},
      {"0--2", "100--2"},
      {"1--1", "101--1"},
      {"0 --1", "100 --1"},
      {"0- -1", "100- -1"},
      {"0-1", "100-101"},
  };
  for (const Row& row : rows) EXPECT_EQ(index_line(row.in, 100), row.out) << row.in;
  EXPECT_EQ(index_line("0--1", 0), "0--1");
  EXPECT_EQ(index_line("0--1", 1), "1-0");
  EXPECT_EQ(index_line("0--1", -5), "-5--6");  // negative counts declared
  EXPECT_EQ(index_line("0--1", LLONG_MIN), "-9223372036854775808--9223372036854775809");
}

TEST(GroupIndexLine, LongListShiftsEveryNumber) {
  std::string in = "0";
  std::string out = "10";
  for (int k = 1; k < 1000; ++k) {
    in += "," + std::to_string(k);
    out += "," + std::to_string(k + 10);
  }
  ASSERT_GT(in.size(), 3000u);
  EXPECT_EQ(index_line(in, 10), out);
}

// The fast path for usual polygon lists of every kernel against the general scan: the same bytes
// written and the same end of the list, over random lists with every kind of item and offsets up
// to the limit, short ones and long ones that the vector kernels take 64 bytes a step.
TEST(PolygonList, FastPathWritesWhatTheGeneralScanWrites) {
  std::mt19937 random(7);
  const char* const pieces[] = {"-",
                                ",",
                                " ",
                                "\t",
                                "x",
                                "007",
                                "0",
                                "9",
                                "9999999",
                                "99999999",
                                "1234567",
                                "999999999999999999",
                                "1000000000000000000",
                                "18446744073709551616"};
  // Offsets below 10^8 are added digit by digit: carries through every digit, and into a ninth.
  const count_t offsets[] = {0,        1,         100,           12345678, 99999990,
                             99999999, 987654321, LLONG_MAX - 5, LLONG_MAX};
  int fast = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string line;
    const int items = 1 + static_cast<int>(random() % (i % 3 == 0 ? 60 : 12));
    for (int k = 0; k < items; ++k) {
      if (random() % 6 == 0) {
        line += pieces[random() % std::size(pieces)];
      } else {
        line += std::to_string(random() % 100000);
        line += random() % 2 ? "-" : ",";
      }
    }
    if (random() % 3 == 0) line.pop_back();
    if (random() % 50 == 0) line += std::string(600, '1');  // past the fast path's length
    const count_t offset = offsets[random() % std::size(offsets)];
    Capture general;
    const std::size_t general_end = shift_polygon_list_general(line, offset, general.out);
    for (const Kernels* table : available_kernels()) {
      Capture usual;
      const std::size_t usual_end = shift_polygon_list(line, offset, usual.out, *table);
      ASSERT_EQ(usual.text(), general.text()) << line << " + " << offset << ", " << table->name;
      ASSERT_EQ(usual_end, general_end) << line << " + " << offset << ", " << table->name;
    }
    fast += line.find_first_of(" \tx") == std::string::npos;
  }
  EXPECT_GT(fast, 5000);  // lists of the usual kind were among them
}

TEST(GroupHeader, IndexLineCountIsTheSecondToLastNumber) {
  const struct {
    const char* header;
    count_t count;
  } rows[] = {
      {"wheel 2 6", 2},     {"wheel\t2\t6\r", 2},
      {"5 12", 5},          {"hull 3", 0},
      {"wing -2 4", -2},    {"abc12 5", 0},
      {"two words 3 9", 3}, {"g 4 x", 0},
      {"g +3 7", 3},        {"", 0},
      {"12", 12},           {"g 99999999999999999999 1", 9223372036854775807},
  };
  for (const auto& row : rows) EXPECT_EQ(index_line_count(row.header), row.count) << row.header;
}

}  // namespace
}  // namespace zum
