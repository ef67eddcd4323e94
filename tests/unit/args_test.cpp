/*
 * Checks how Args expands a command line: each word that names an argument file is replaced, where
 * it stands, by the words that file holds, and a remark that starts a word runs to the end of its
 * line. The expand helper runs Args over a list of words and reads back argc, argv and the
 * incomplete flag. A file that can't be read is reported on stderr and leaves incomplete set.
 */
#include "common/args.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace zum {
namespace {

using testing::TempDir;

// The expanded words; `incomplete`, when given, receives the list's flag.
std::vector<std::string> expand(std::vector<std::string> words, bool* incomplete = nullptr) {
  std::vector<char*> argv;
  // The argv pointers point into words, which lives until the result is copied out below.
  for (std::string& w : words) argv.push_back(w.data());
  Args args(static_cast<int>(argv.size()), argv.data());
  if (incomplete != nullptr) *incomplete = args.incomplete;
  return std::vector<std::string>(args.argv, args.argv + args.argc);
}

TEST(ArgFileName, TheFirstDotArgMustEndTheWord) {
  for (const char* yes : {"list.arg", "dir/list.arg", "LIST.ARG", "x.ARG.arg", ".arg"})
    EXPECT_TRUE(is_arg_file_name(yes)) << yes;
  // Here "x.arg.arg" fails because its first ".arg" does not end the word, and a leading '-' rules
  // a word out.
  for (const char* no : {"x.Arg", "list.arg.zum", "x.arg.arg", "x.arg.ARG", "-list.arg", "arg", ""})
    EXPECT_FALSE(is_arg_file_name(no)) << no;
}

TEST(ExpandArgs, ReplacesArgumentFilesInPlace) {
  TempDir dir;
  std::string list = dir.write("list.arg", "a.zum b.zum\n# a remark\n-v c.zum # d.zum\n");
  // CRLF and a trailing CR end lines and blank lines give nothing, but a lone CR inside "a\rb" and
  // a '#' inside "y#z.zum" stay part of their words.
  std::string crlf = dir.write("crlf.arg", "x.zum\r\n\n   \t\r\ny#z.zum\r\na\rb #c\r\nz.zum\r");
  std::string empty = dir.write("empty.arg", "");
  std::string nested = dir.write("nested.arg", "list.arg\n");
  bool incomplete = true;
  // The list file is given twice and expands both times, while the empty file adds no words.
  EXPECT_EQ(
      expand({"zumcat", list, "e.zum", crlf, empty, list}, &incomplete),
      (std::vector<std::string>{"zumcat", "a.zum", "b.zum", "-v", "c.zum", "e.zum", "x.zum",
                                "y#z.zum", "a\rb", "z.zum", "a.zum", "b.zum", "-v", "c.zum"}));
  EXPECT_FALSE(incomplete);
  // Argument files do not nest; options are not looked at during the expansion.
  EXPECT_EQ(expand({"zumcat", "-o", nested}),
            (std::vector<std::string>{"zumcat", "-o", "list.arg"}));
}

TEST(ExpandArgs, LongLinesAreNeverSplit) {
  TempDir dir;
  std::string line;
  std::vector<std::string> want = {"zumcat"};
  // The names run past 3000 characters, and all of them must come back whole.
  for (int k = 0; line.size() < 3000; ++k) {
    std::string name = "model" + std::to_string(k) + "_with_a_long_name.zum";
    line += name + " ";
    want.push_back(name);
  }
  // A remark runs to the end of its line, however long.
  std::string remark = "#" + std::string(400, 'r') + " not.zum words.zum";
  std::string file = dir.write("long.arg", line + "\n" + remark + "\nlast.zum");
  want.push_back("last.zum");
  EXPECT_EQ(expand({"zumcat", file}), want);
}

TEST(ExpandArgs, UnreadableArgumentFileIsReportedAndLeftOut) {
  TempDir dir;
  std::string missing = dir.path("missing.arg");
  std::string folder = dir.path("folder.arg");
  // A directory is named like an argument file but can't be opened, so it is reported like the
  // missing file, while dir.path("") does not end in ".arg" and stays as a word.
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  bool incomplete = false;
  ::testing::internal::CaptureStderr();
  std::vector<std::string> got =
      expand({"zumcat", missing, "a.zum", dir.path(""), folder}, &incomplete);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, (std::vector<std::string>{"zumcat", "a.zum", dir.path("")}));
  EXPECT_EQ(err, "can't open " + missing + "\ncan't open " + folder + "\n");
  // The checker fails a run whose list lost the words of an argument file.
  EXPECT_TRUE(incomplete);
}

TEST(ExpandArgs, ProgramNameTakenForAnEmptyArgumentFileLeavesAnEmptyList) {
  TempDir dir;
  // The program name itself is the argument file; it holds only a remark, so no word is left, not
  // even the name.
  std::string self = dir.write("zumcat.arg", "# nothing\n");
  std::vector<char*> argv = {self.data()};
  Args args(1, argv.data());
  EXPECT_EQ(args.argc, 0);
  EXPECT_EQ(args.argv, nullptr);
}

}  // namespace
}  // namespace zum
