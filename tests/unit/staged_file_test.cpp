// New output files put in place whole, by either way of making them: unnamed, or under a hidden
// name (the way of systems without unnamed files).
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "common/system.h"
#include "skip.h"
#include "temp_dir.h"

namespace zum {
namespace {

using testing::TempDir;
using Naming = StagedFile::Naming;

// Reads in binary mode so the bytes compared are exactly those on disk, with no newline
// translation.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names are gathered into a sorted set, so comparing with an expected set ignores listing order
// and shows any leftover staged or hidden file beside the target.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// A failing ASSERT here returns only from this helper, not from the calling test; the caller's
// later checks on the file contents then report the failure.
void write_through(const StagedFile& staged, const std::string& text) {
  int error = 0;
  const int fd = staged.writer_fd(error);
  ASSERT_GE(fd, 0) << std::strerror(error);
  ASSERT_EQ(write_all(fd, text.data(), text.size()), 0);
  ASSERT_EQ(close_file(fd), 0);
}

// Parameterized by Naming, so each TEST_P runs once for unnamed files and once for hidden-name
// files.
class StagedFileTest : public ::testing::TestWithParam<Naming> {};

TEST_P(StagedFileTest, ReplacesOnlyWhenCommitted) {
  TempDir dir;
  const std::string target = dir.write("m.ply", "old\n");
  {
    StagedFile staged;
    ASSERT_EQ(staged.create(target, GetParam()), 0);
    write_through(staged, "new\n");
    EXPECT_EQ(read_file(target), "old\n");  // not before the commit
  }
  // The inner scope ended the StagedFile without commit(): the target must keep the old bytes.
  EXPECT_EQ(read_file(target), "old\n");  // dropped without a commit
  // No staged file may be left behind after a drop.
  EXPECT_EQ(names_in(dir.path("")), std::set<std::string>{"m.ply"});

  StagedFile staged;
  ASSERT_EQ(staged.create(target, GetParam()), 0);
  write_through(staged, "new\n");
  ASSERT_EQ(staged.commit(), 0);
  EXPECT_EQ(read_file(target), "new\n");
  EXPECT_EQ(names_in(dir.path("")), std::set<std::string>{"m.ply"});
}

TEST_P(StagedFileTest, KeepsLinksAndModes) {
#if defined(_WIN32)
  ZUM_SKIP("no symbolic links or permission bits as POSIX has them on Windows");
#else
  TempDir dir;
  std::filesystem::create_directory(dir.path("real"));
  dir.write("real/m.ply", "old\n");
  ASSERT_EQ(::chmod(dir.path("real/m.ply").c_str(), 0640), 0);
  // One link resolves to an existing file and one dangles; both are written through below.
  ASSERT_EQ(::symlink("real/m.ply", dir.path("link.ply").c_str()), 0);
  ASSERT_EQ(::symlink("real/new.ply", dir.path("dangling.ply").c_str()), 0);
  for (const char* name : {"link.ply", "dangling.ply"}) {
    StagedFile staged;
    ASSERT_EQ(staged.create(dir.path(name), GetParam()), 0) << name;
    write_through(staged, "new\n");
    ASSERT_EQ(staged.commit(), 0) << name;
  }
  struct stat st;
  ASSERT_EQ(::lstat(dir.path("link.ply").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(dir.path("real/m.ply")), "new\n");
  ASSERT_EQ(::stat(dir.path("real/m.ply").c_str(), &st), 0);
  // The 0640 mode set above must survive the commit, since the replacement takes over the old
  // file's place.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The dangling link's target did not exist before; the commit creates it at the link's
  // destination and leaves the link itself in place.
  EXPECT_EQ(read_file(dir.path("real/new.ply")), "new\n");  // made where the link points
  EXPECT_EQ(names_in(dir.path("real")), (std::set<std::string>{"m.ply", "new.ply"}));
#endif
}

TEST_P(StagedFileTest, RefusesWhatAnOpenForWritingRefuses) {
  TempDir dir;
  std::filesystem::create_directory(dir.path("d.ply"));
  StagedFile staged;
  // The same StagedFile object is reused after each failed create, and each failure returns the
  // errno an open for writing would give.
  EXPECT_EQ(staged.create(dir.path("d.ply"), GetParam()), EISDIR);
  EXPECT_EQ(staged.create(dir.path("missing/m.ply"), GetParam()), ENOENT);
  dir.write("file", "");
  EXPECT_EQ(staged.create(dir.path("file/m.ply"), GetParam()), ENOTDIR);
  EXPECT_EQ(names_in(dir.path("")), (std::set<std::string>{"d.ply", "file"}));
}

// A stopping signal while the new file is written ends the process as that signal would, and
// leaves neither the new file nor a change to the old one.
TEST_P(StagedFileTest, AStopSignalLeavesNothing) {
#if defined(_WIN32)
  ZUM_SKIP("no fork or signals on Windows");
#else
  TempDir dir;
  const std::string target = dir.write("m.ply", "old\n");
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // The signal is raised in a forked child so that it ends the child, not the test process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      StagedFile staged;
      if (staged.create(target, GetParam()) != 0) ::_exit(2);
      int error = 0;
      const int fd = staged.writer_fd(error);
      // The exit codes 2 and 3 leave a normal exit status, so WIFSIGNALED fails and shows which
      // step broke.
      if (fd < 0 || ::write(fd, "new\n", 4) != 4) ::_exit(3);
      ::raise(sig);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The status is printed when the child exited instead of dying by the expected signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(names_in(dir.path("")), std::set<std::string>{"m.ply"});
  }
#endif
}

// A signal that waits when the files are committed ends the process before any is replaced.
TEST_P(StagedFileTest, ASignalWaitingAtTheCommitReplacesNothing) {
#if defined(_WIN32)
  ZUM_SKIP("no fork or signals on Windows");
#else
  TempDir dir;
  const std::string a = dir.write("a.ply", "old a\n"), b = dir.write("b.ply", "old b\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    StagedFile first, second;
    if (first.create(a, GetParam()) != 0 || second.create(b, GetParam()) != 0) ::_exit(2);
    StagedFile* files[] = {&first, &second};
    StagedFile* failed = nullptr;
    {
      // SIGINT is raised while held is in scope; the test expects the process to die by it with
      // neither file replaced, and reaching _exit(4) would fail the check.
      const StopSignalsHeld held;
      ::raise(SIGINT);
      commit_all(files, 2, failed);
    }
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
  EXPECT_EQ(read_file(a), "old a\n");
  EXPECT_EQ(read_file(b), "old b\n");
  EXPECT_EQ(names_in(dir.path("")), (std::set<std::string>{"a.ply", "b.ply"}));
#endif
}

INSTANTIATE_TEST_SUITE_P(Namings, StagedFileTest,
                         ::testing::Values(Naming::unnamed_if_possible, Naming::hidden_name),
                         [](const auto& info) {
                           // These strings become the test-name suffixes for each Naming value.
                           return info.param == Naming::hidden_name ? "hidden_name" : "unnamed";
                         });

TEST(FileId, SameFileThroughAnyName) {
  TempDir dir;
  dir.write("a", "x");
  dir.write("b", "x");
  // A hard link is a second name for the same file, so both names must give equal ids.
  std::filesystem::create_hard_link(dir.path("a"), dir.path("hard"));
  EXPECT_EQ(file_id(dir.path("a")), file_id(dir.path("hard")));
#if !defined(_WIN32)  // symbolic links need a privilege on Windows
  ASSERT_EQ(::symlink("a", dir.path("soft").c_str()), 0);
  EXPECT_EQ(file_id(dir.path("a")), file_id(dir.path("soft")));
#endif
  EXPECT_FALSE(file_id(dir.path("a")) == file_id(dir.path("b")));
  // A path that does not exist gives an id that is unequal even to itself, so a failed lookup
  // never counts as the same file.
  EXPECT_FALSE(file_id(dir.path("none")) == file_id(dir.path("none")));  // unknown is no match
}

}  // namespace
}  // namespace zum
