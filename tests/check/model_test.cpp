// zumcheck on small models, each broken in its own ways, with the exact report expected.
#include "check/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../unit/skip.h"
#include "../unit/temp_dir.h"

namespace zum {
namespace {

// A consistent model a.zum: 4 vertices, 2 normals, 3 polygons, 2 textures. Cases replace or add
// files by name.
const std::vector<std::pair<std::string, std::string>> kGood = {
    {"a.zum",
     "@ZUM940102\nPLY=a.ply\nMAT=a.mat\nGRP=a.grp\nNTEX=2\nTEX[0]=wood.tga\n"
     "TEX[1]=stone.tga\n"},
    {"a.ply",
     "@PLY940102\n# Number of Items\n4 2 3\n# Vertex\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n"
     "# Normal\n0 0 1\n0 0 -1\n# Polygon\n0 0 1 2 3 0 0 0 0\n"
     "c 3 2 1 0 1 1 1 1\n7 0 1 2 2 0 0 0 0\n"},
    {"a.mat", "@MAT940801\n3\n0 0 A K 1 2 3\n1 0 A T 1 0 0 64 64\n2 0 A D 0 5 5\n"},
    {"a.grp", "@GRP940102\n2\ntop 1 1\n0\nrest 2 2\n1-1\n2\n"},
};

// `text` with every line ended by a carriage return and a newline.
std::string Crlf(std::string_view text) {
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // over kGood
  const char* report;
  Verdict verdict = Verdict::problems;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const Case kCases[] = {
    {"consistent_model", {}, "", Verdict::consistent},
    // Carriage returns that end lines: the model's files as they are, every line ended by one
    // and a newline (the last line of the group file by one alone).
    {"crlf_model_is_consistent",
     {{"a.zum", Crlf(kGood[0].second)},
      {"a.ply", Crlf(kGood[1].second)},
      {"a.mat", Crlf(kGood[2].second)},
      {"a.grp", "@GRP940102\r\n# groups\r\n2\r\ntop 1 1\r\n0\r\nrest 1 2\r\n1 - 2\r"}},
     "",
     Verdict::consistent},
    {"crlf_model_reports_on_the_lines_of_its_problems",
     {{"a.zum", Crlf("PLY=a.ply\nMAT=a.mat\nGRP=a.grp\nNTEX=3\nTEX[0]=wood.tga\nTEX[1]\n")},
      {"a.ply", Crlf("4 2 3\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n0 0 -1\n0 0 1 2 4 0 0 0 0\n"
                     "0 0 1 2 3 0 0 0 0 7\n0 0 1 2 3 0 0 0\n")}},
     "a.zum:6: texture line has no \"=\"\n"
     "a.zum:4: NTEX= declares 3 textures, but the model lists 1\n"
     "a.ply:8: vertex index 4 outside the vertex list (4 vertices)\n"
     "a.ply:9: polygon line holds text after its nine integers\n"
     "a.ply:10: polygon line does not hold nine integers\n"},

    // The description file.
    {"missing_polygon_file_stops_the_description",
     {{"a.zum", "PLY=gone.ply\nMAT=\nNTEX=5\n"}},
     "a.zum:1: can't open polygon file 'gone.ply': No such file or directory\n"},
    {"empty_name_stops_the_description",
     {{"a.zum", "MAT=\nPLY=gone.ply\n"}},
     "a.zum:1: MAT= names no file\n"},
    {"files_not_named_and_named_twice",
     {{"a.zum", "ply=a.ply\nPLY=other.ply\nNTEX=2\nTEX[0]=wood.tga\nTEX[1]=stone.tga\n"}},
     "a.zum:2: second PLY= line; the merge ignores it\n"
     "a.zum:5: no MAT= line: the model names no material file\n"
     "a.zum:5: no GRP= line: the model names no group file\n"},
    {"empty_description_names_nothing",
     {{"a.zum", ""}},
     "a.zum:1: no PLY= line: the model names no polygon file\n"
     "a.zum:1: no MAT= line: the model names no material file\n"
     "a.zum:1: no GRP= line: the model names no group file\n"},
    {"name_keeps_its_trailing_blank",
     {{"a.zum", "PLY=a.ply \r\n"}},
     "a.zum:1: can't open polygon file 'a.ply ': No such file or directory\n"},
    {"name_keeps_a_carriage_return_before_the_one_that_ends_its_line",
     {{"a.zum", "PLY=a.ply\r\r\n"}},
     "a.zum:1: can't open polygon file 'a.ply\\x0d': No such file or directory\n"},
    {"texture_count_disagrees_with_texture_lines",
     {{"a.zum", "PLY=a.ply\nMAT=a.mat\nGRP=a.grp\nNTEX=3\nNTEX=2\nTEX[0]=wood.tga\nTEX[1]\n"}},
     "a.zum:7: texture line has no \"=\"\n"
     "a.zum:5: NTEX= declares 2 textures, but the model lists 1\n"},
    {"textures_without_texture_count",
     {{"a.zum", "PLY=a.ply\nMAT=a.mat\nGRP=a.grp\nTEX[0]=wood.tga\n"}},
     "a.zum:4: the model lists 1 texture, but has no NTEX= line\n"
     // Without NTEX= the merge counts no texture: every texture index points past the list.
     "a.mat:4: texture index 1 outside the texture list (0 textures)\n"
     "a.mat:5: texture index 0 outside the texture list (0 textures)\n"},

    // The polygon file.
    {"polygon_counts_line_missing",
     {{"a.ply", "# nothing but comments\n\n"}, {"a.grp", "1\nall 1 1\n0\n"}},
     "a.ply:2: no counts line\n"
     // The merge then counts no polygon, and a.mat's three records point past the list.
     "a.mat:3: polygon 0 outside the polygon list (0 polygons)\n"
     "a.mat:4: polygon 1 outside the polygon list (0 polygons)\n"
     "a.mat:5: polygon 2 outside the polygon list (0 polygons)\n"
     "a.grp:3: polygon 0 outside the polygon list (0 polygons)\n"},
    {"polygon_counts_line_short",
     {{"a.ply", "4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n0 0 -1\n"},
      {"a.mat", "0\n"},
      {"a.grp", "0\n"}},
     "a.ply:1: counts line does not hold three counts (vertices, normals, polygons)\n"},
    {"file_ends_among_the_vertices",
     {{"a.ply", "4 2 3\n0 0 0\n1 0 0\n"}, {"a.mat", "0\n"}, {"a.grp", "0\n"}},
     "a.ply:1: declares 4 vertices, but the file holds 2\n"
     "a.ply:1: declares 2 normals, but the file holds 0\n"
     "a.ply:1: declares 3 polygons, but the file holds 0\n"},
    {"lines_past_the_declared_polygons",
     {{"a.ply",
       "4 2 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n0 0 -1\n0 0 1 2 3 0 0 0 0\n"
       "not read by the merge\n0 0 1 2 3 0 0 0 0\n"},
      {"a.mat", "0\n"},
      {"a.grp", "0\n"}},
     "a.ply:1: declares 1 polygon, but the file holds 3\n"},
    {"polygon_lines_and_their_indices",
     {{"a.ply",
       "4 2 7\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n0 0 -1\n"
       "0 0 1 2 4 0 0 0 2\n"     // one past each list
       "0 -1 1 2 3 0 0 0 0\n"    // negative
       "0 0 1 2 3 0 0 0\n"       // eight integers
       "0 0 1 2 3 0 0 0 0 7\n"   // ten
       "0 0 1 2 3 0 0 0 0.5\n"   // not an integer
       "ff 0 1 2 3 0 0 0 0\n"    // a merged flag, in hexadecimal
       "fg 0 1 2 3 0 0 0 0\n"},  // no number at all
      {"a.mat", "0\n"},
      {"a.grp", "0\n"}},
     "a.ply:8: vertex index 4 outside the vertex list (4 vertices)\n"
     "a.ply:8: normal index 2 outside the normal list (2 normals)\n"
     "a.ply:9: vertex index -1 outside the vertex list (4 vertices)\n"
     "a.ply:10: polygon line does not hold nine integers\n"
     "a.ply:11: polygon line holds text after its nine integers\n"
     "a.ply:12: polygon line holds text after its nine integers\n"
     "a.ply:14: polygon line does not hold nine integers\n"},
    {"flags_read_as_the_merge_reads_them",
     {{"a.ply",
       "4 2 8\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n0 0 -1\n"
       "C 0 1 2 3 0 0 0 0\n"                 // hexadecimal, either case
       "1a\t0 1 2 3 0 0 0 0\n"               // ended by any white space
       "ffffffffffffffff 0 1 2 3 0 0 0 0\n"  // -1 as the merge writes it
       "10 0 1 2 3 0 0 0 0\n"                // digits alone: decimal
       "1x 0 1 2 3 0 0 0 0\n"                // not hexadecimal digits
       "0x1f 0 1 2 3 0 0 0 0\n"
       "-c 0 1 2 3 0 0 0 0\n"
       "c\n"},  // not ended by white space
      {"a.mat", "0\n"},
      {"a.grp", "0\n"}},
     "a.ply:12: polygon line does not hold nine integers\n"
     "a.ply:13: polygon line does not hold nine integers\n"
     "a.ply:14: polygon line does not hold nine integers\n"
     "a.ply:15: polygon line does not hold nine integers\n"
     "a.ply:11: 1 flag of digits alone from 10 up, in a file that also holds flags with letters: "
     "the merge reads it in decimal, with -x in hexadecimal\n"},
    // Beside flags with letters, which say that a merge wrote the file, digits alone from 10 up
    // may be that merge's hexadecimal: reported once, at the first, with their number.
    {"flags_of_digits_alone_beside_flags_with_letters",
     {{"a.ply",
       "4 2 7\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n0 0 -1\n"
       "9 0 1 2 3 0 0 0 0\n"      // a digit reads the same either way
       "+12 0 1 2 3 0 0 0 0\n"    // a sign: decimal
       "16 0 1 2 3 0 0 0 0\n"     // the first
       "ff 0 1 2 3 0 0 0 0\n"     // written by a merge
       "0010\t0 1 2 3 0 0 0 0\n"  // leading zeros, any white space after it
       "255 0 1 2 3 0 0 0 0\n"
       "7 0 1 2 3 0 0 0 0\n"
       "20 0 1 2 3 0 0 0 0\n"},  // past the declared polygons: not read by the merge
      {"a.mat", "0\n"},
      {"a.grp", "0\n"}},
     "a.ply:10: 3 flags of digits alone from 10 up, in a file that also holds flags with letters: "
     "the merge reads them in decimal, with -x in hexadecimal\n"
     "a.ply:1: declares 7 polygons, but the file holds 8\n"},
    {"flags_of_digits_alone_without_letters_are_decimal",
     {{"a.ply",
       "4 2 3\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n0 0 -1\n"
       "16 0 1 2 3 0 0 0 0\n255 0 1 2 3 0 0 0 0\n10 0 1 2 3 0 0 0 0\n"}},
     "",
     Verdict::consistent},
    {"numbers_past_the_64_bit_range_in_the_polygon_file",
     {{"a.ply",
       "4 2 99999999999999999999\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n0 0 -1\n"
       "0 0 1 2 3 0 0 0 0\n"
       "0 0 1 2 99999999999999999999 0 0 -99999999999999999999 0\n"  // one report a line
       "1ffffffffffffffff 0 1 2 3 0 0 0 0\n"                         // a 17th hexadecimal digit
       "9223372036854775807 0 1 2 3 0 0 0 0\n"},                     // the limit itself fits
      {"a.mat", "0\n"},
      {"a.grp", "0\n"}},
     "a.ply:1: number past the 64-bit range; the merge holds it at its limit\n"
     "a.ply:9: number past the 64-bit range; the merge holds it at its limit\n"
     "a.ply:9: vertex index 9223372036854775807 outside the vertex list (4 vertices)\n"
     "a.ply:9: normal index -9223372036854775808 outside the normal list (2 normals)\n"
     "a.ply:10: number past the 64-bit range; the merge holds it at its limit\n"
     "a.ply:11: 1 flag of digits alone from 10 up, in a file that also holds flags with letters: "
     "the merge reads it in decimal, with -x in hexadecimal\n"
     "a.ply:1: declares 9223372036854775807 polygons, but the file holds 4\n"},
    {"numbers_past_the_64_bit_range_in_counts_and_ntex",
     {{"a.zum",
       "@ZUM940102\nPLY=a.ply\nMAT=a.mat\nGRP=a.grp\n\n# textures\nNTEX=-99999999999999999999\n"
       "TEX[0]=wood.tga\nTEX[1]=stone.tga\n"},
      {"a.mat", "# the count\n+99999999999999999999 materials\n0 0 A K\n"},
      // With the model's own group the merged count would pass the range.
      {"a.grp", "9223372036854775807\ntop 1 1\n0\n"}},
     "a.zum:7: number past the 64-bit range; the merge holds it at its limit\n"
     "a.zum:7: NTEX= declares -9223372036854775808 textures, but the model lists 2\n"
     "a.mat:2: number past the 64-bit range; the merge holds it at its limit\n"
     "a.mat:2: declares 9223372036854775807 materials, but the file holds 1\n"
     "a.grp:1: number past the 64-bit range; the merge holds it at its limit\n"
     "a.grp:1: declares 9223372036854775807 groups, but the file holds 1\n"},

    // The material file.
    {"count_lines_missing_or_not_numbers",
     {{"a.mat", "# none\n"}, {"a.grp", "groups: 1\ntop 1 1\n0\n"}},
     "a.mat:1: no count line\n"
     "a.grp:1: count line does not begin with a number\n"},
    {"material_records_against_the_lists",
     {{"a.mat",
       "11\n"
       "3 0 A K\n"         // polygon past the list
       "0-2,1 0 A T 2\n"   // texture past the list
       "2-1 0 A K\n"       // range backwards
       "0-1-2 0 A K\n"     // a range continued
       "0, A T 1\n"        // a list that ends in a separator: A is the 2nd number's place
       "-1 0 A K\n"        // no polygon list: "-" is the single character
       "0 0 A\n"           // no type letter
       "0 0 A T\n"         // textured, without an index
       "0 0 A t 9\n"       // lower case: not textured
       "0 0 A H x 01 9\n"  // lead-in, then the index 01
       "0 0 AD1\n"}},      // fields need no white space
     "a.mat:2: polygon 3 outside the polygon list (3 polygons)\n"
     "a.mat:3: texture index 2 outside the texture list (2 textures)\n"
     "a.mat:4: range 2-1 ends below its start\n"
     "a.mat:5: range 0-1 followed by \"-\"\n"
     "a.mat:6: polygon list ends in \",\"\n"
     "a.mat:7: material record does not begin with a polygon number\n"
     "a.mat:8: material record ends before its type letter\n"
     "a.mat:9: textured material record has no texture index\n"},
    {"material_count_disagrees_with_records",
     {{"a.mat", "2\n0 0 A K\n1 0 A K\n9 0 A K not read by the merge\n"}},
     "a.mat:1: declares 2 materials, but the file holds 3\n"},

    // The group file.
    {"group_headers_against_their_index_lines",
     {{"a.grp",
       "7\n"
       "all 2 6\n0-2\n2,1,0\n"  // a polygon named twice counts twice
       "short 1 3\n0-1\n"
       "none 0 0\n"
       "7 1 1\n2\n"   // a group named 7
       "hull 3\n"     // one count only: no index line follows
       "wing -1 2\n"  // a sign joined to the count
       "last 3 2\n0\n"}},
     "a.grp:5: group header declares 3 polygons, but its index lines name 2\n"
     "a.grp:10: group header does not end in two counts (index lines, polygons)\n"
     "a.grp:11: group header does not end in two counts (index lines, polygons)\n"
     "a.grp:12: group header declares 3 index lines, but the file ends after 1\n"},
    {"index_lines",
     {{"a.grp",
       "4\n"
       "g 4 4\n0 - 1 , 2\n3-5\nx1\n0 1\n"
       "h 1 1\n7\n"
       "i 1 0\n0--1\n"
       "j 1 3\n0-2 # a remark the merge keeps\n"}},
     "a.grp:4: polygon 3 outside the polygon list (3 polygons)\n"
     "a.grp:4: polygon 5 outside the polygon list (3 polygons)\n"
     "a.grp:5: index line does not begin with a polygon number\n"
     "a.grp:6: index line holds text after its polygon list\n"
     "a.grp:2: group header declares 4 polygons, but its index lines name 7\n"
     "a.grp:8: polygon 7 outside the polygon list (3 polygons)\n"
     "a.grp:12: index line holds text after its polygon list\n"},
    // The own group of a model without polygons holds the empty range t-(t-1).
    {"empty_ranges_name_no_polygon",
     {{"a.grp", "4\nfirst 1 0\n0--1\nlater 1 0\n3-2\nbelow 1 0\n2-0\nspaced 1 0\n3- 2\n"}},
     "a.grp:7: range 2-0 ends below its start\n"
     "a.grp:9: polygon 3 outside the polygon list (3 polygons)\n"
     "a.grp:9: range 3-2 ends below its start\n"},
    // A range that runs backwards is reported on its index line: t-(t-1) is the empty range
    // only as the sole index line of a group declaring no polygon, as the merge writes it.
    {"backward_ranges_on_their_index_lines",
     {{"a.grp", "4\nback 1 2\n1-0\ncounted 1 1\n2-1\ntwo 2 0\n1-0\n0--1\nfirst 1 0\n0--1\n"}},
     "a.grp:3: range 1-0 ends below its start\n"
     "a.grp:2: group header declares 2 polygons, but its index lines name 0\n"
     "a.grp:5: range 2-1 ends below its start\n"
     "a.grp:4: group header declares 1 polygon, but its index lines name 0\n"
     "a.grp:7: range 1-0 ends below its start\n"
     "a.grp:8: polygon list ends in \"-\"\n"
     "a.grp:8: index line holds text after its polygon list\n"
     "a.grp:6: group header declares 0 polygons, but its index lines name 1\n"},
    {"group_count_line",
     {{"a.grp", "1\ntop 1 1\n0\nrest 2 2\n1-1\n2\n"}},
     "a.grp:1: declares 1 group, but the file holds 2\n"},
    {"polygon_numbers_unchecked_without_a_polygon_file",
     {{"a.zum", "MAT=a.mat\nGRP=a.grp\nNTEX=2\nPLY=gone.ply\n"}, {"a.mat", "1\n99 0 A T 7\n"}},
     "a.zum:4: can't open polygon file 'gone.ply': No such file or directory\n"
     "a.mat:2: texture index 7 outside the texture list (2 textures)\n"},
};

// Each test in a fresh working directory: names in description files are relative to it.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = zum::testing::new_temp_dir("zumcheck-");
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  static void write(const std::string& name, const std::string& text) {
    std::ofstream file(name, std::ios::binary);
    file << text;
    file.close();
    EXPECT_TRUE(file) << "can't write " << name;  // a model not written would check otherwise
  }

  std::filesystem::path dir_, home_;
};

class ModelCheck : public InTempDir, public ::testing::WithParamInterface<Case> {};

TEST_P(ModelCheck, ReportsExactly) {
  const Case& c = GetParam();
#if defined(_WIN32)
  if (std::string_view(c.name) == "name_keeps_its_trailing_blank")
    ZUM_SKIP("Windows drops a trailing blank of a file name: 'a.ply ' opens a.ply");
#endif
  for (const auto& [name, text] : kGood) write(name, text);
  for (const auto& [name, text] : c.files) write(name, text);
  std::string report;
  Problems problems([&report](std::string_view line) {
    report.append(line);
    report.push_back('\n');
  });
  const Verdict verdict = check_model("a.zum", problems);
  EXPECT_EQ(report, c.report);
  EXPECT_EQ(verdict, c.verdict);
  EXPECT_EQ(problems.count(), std::count(report.begin(), report.end(), '\n'));
}

INSTANTIATE_TEST_SUITE_P(Models, ModelCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InTempDir, NamesAreTheMergesNames) {
  std::filesystem::create_directory("models");
  for (const auto& [name, text] : kGood) write("models/" + name, text);
  write("models/a.zum", "NTEX=2\nPLY=models/a.ply\nMAT=models/a.mat\nGRP=a.grp\n");
  std::string report;
  Problems problems([&report](std::string_view line) { report.append(line); });
  // models/a.txt opens models/a.zum; the names in it are relative to the working directory, so
  // a.grp is not the one beside the description.
  EXPECT_EQ(check_model("models/a.txt", problems), Verdict::problems);
  EXPECT_EQ(report, "models/a.zum:4: can't open group file 'a.grp': No such file or directory");

  // A dot in a directory name is no extension: m.v2/a opens m.v2/a.zum.
  std::filesystem::create_directory("m.v2");
  for (const auto& [name, text] : kGood) write("m.v2/" + name, text);
  write("m.v2/a.zum",
        "PLY=m.v2/a.ply\nMAT=m.v2/a.mat\nGRP=m.v2/a.grp\nNTEX=2\nTEX[0]=w.tga\nTEX[1]=s.tga\n");
  report.clear();
  EXPECT_EQ(check_model("m.v2/a", problems), Verdict::consistent);
  EXPECT_EQ(report, "");
}

TEST_F(InTempDir, DescriptionFileThatCantBeReadIsNoReport) {
  std::filesystem::create_directory("d.zum");
  Problems problems;
  EXPECT_EQ(check_model("gone", problems), Verdict::unreadable);
  EXPECT_EQ(check_model("d.zum", problems), Verdict::unreadable);
  EXPECT_EQ(problems.count(), 0);
}

}  // namespace
}  // namespace zum
