#include "model/lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace zum {
namespace {

using testing::TempDir;
using Lines = std::vector<std::pair<std::string, long long>>;

// The data lines of `content` with their physical line numbers.
Lines data_lines(std::string_view content) {
  TempDir dir;
  dir.write("f", content);
  ModelReader reader;
  reader.attach(dir.open("f"), "f");
  Lines lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(std::string(line), reader.line_number());
  return lines;
}

TEST(LineRule, SkipsWhiteSpaceCommentsAndVersionLines) {
  EXPECT_EQ(data_lines("@ZUM940102\n   # remark\n\n \t\v\f\r\n  PLY=a.ply # not a remark\n"
                       "x@y\n@anywhere\nlast"),
            (Lines{{"PLY=a.ply # not a remark", 5}, {"x@y", 6}, {"last", 8}}));
}

TEST(LineRule, CarriageReturnEndingALineIsNoDataAndBytesInsideLinesAre) {
  EXPECT_EQ(data_lines("a\r\n\r\nb\r\r\n c\rd\r"), (Lines{{"a", 1}, {"b\r", 3}, {"c\rd", 4}}));
  EXPECT_EQ(data_lines(std::string("a\0b\n\0skipped\n", 13)), (Lines{{std::string("a\0b", 3), 1}}));
}

TEST(LineRule, FilesWithoutDataLines) {
  for (const char* content : {"", "\n\n", "   ", "# only\n@GRP940102\n  # more"})
    EXPECT_TRUE(data_lines(content).empty()) << content;
}

TEST(LineRule, ReadsLinesWholeWhateverTheirLength) {
  for (std::size_t len : {1023u, 1024u, 131071u, 131072u, 131073u, 5000000u}) {
    std::string longest(len, 'v');
    Lines got = data_lines("1\n" + longest + "\n2");
    ASSERT_EQ(got.size(), 3u) << len;
    EXPECT_EQ(got[1].first, longest) << len;
    EXPECT_EQ(got[2], (std::pair<std::string, long long>{"2", 3})) << len;
  }
}

TEST(LineRule, ReadErrorEndsTheFileAndIsToldNotPrinted) {
  TempDir dir;
  ModelReader reader;
  // A descriptor open for writing only cannot be read.
  reader.attach(dir.open_for_writing("w"), "w");
  ::testing::internal::CaptureStderr();
  std::string_view line;
  EXPECT_FALSE(reader.next(line));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.error(), EBADF);
  EXPECT_FALSE(reader.next(line));
  EXPECT_EQ(reader.error(), EBADF);                         // the failure stays told
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // the tools write the message
}

TEST(Keywords, MatchWithoutRegardToCaseOverTheKeywordOnly) {
  EXPECT_TRUE(starts_with_keyword("ply=a", "PLY="));
  EXPECT_TRUE(starts_with_keyword("Tex[0]=a", "TEX["));
  EXPECT_FALSE(starts_with_keyword("PLY =a", "PLY="));
  EXPECT_FALSE(starts_with_keyword("PLY", "PLY="));
}

}  // namespace
}  // namespace zum
