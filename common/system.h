#pragma once
// The platform layer: calls into the operating system that the rest of the code asks for by
// what they do. Results are the system's error numbers (0 for success); nothing here prints.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zum {

// --- The process and its names -------------------------------------------------------------

// The bytes that separate a name's components: "/" alone on POSIX, where a backslash is an
// ordinary byte of a name; "/" and "\\" on Windows.
#if defined(_WIN32)
inline constexpr std::string_view path_separators = "/\\";
#else
inline constexpr std::string_view path_separators = "/";
#endif

// Where the first component of `name` begins: after a drive prefix ("C:") on Windows, else 0.
std::size_t name_root_length(std::string_view name);

// The program's name for its usage line: the last component of `argv0`, without the ".exe"
// that Windows adds.
std::string program_name(const char* argv0);

// The start of each tool's main: standard output and standard error pass bytes as they are (no
// line ends translated), and the command line's words are UTF-8 (Windows hands a narrow main
// its words in a legacy code page, so they are taken again from the wide command line). `argv`
// stays valid while this lives.
class ProgramStart {
 public:
  ProgramStart(int argc, char** argv);
  ProgramStart(const ProgramStart&) = delete;
  ProgramStart& operator=(const ProgramStart&) = delete;

  int argc = 0;
  char** argv = nullptr;

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// Where scratch files are made: $TMPDIR, else /tmp; on Windows $TMPDIR, then $TMP, $TEMP, then
// the system's temporary directory.
std::string temporary_directory();

// The system's text for the error number `error`, as strerror gives it, made in a way that any
// thread may use at any time.
std::string error_text(int error);

// --- Files ---------------------------------------------------------------------------------

// Opens `name` for reading: read only, never created, not a directory (EISDIR), and not a name
// the system would cut short at a NUL byte (EINVAL). Returns the descriptor, or -1 with the
// error number in `error`.
int open_for_reading(const std::string& name, int& error);
// Reads up to `size` bytes, going on after interruptions. Returns how many (0 at the end of the
// file), or -1 with the error number in `error`.
long long read_some(int fd, char* data, std::size_t size, int& error);
// read_some at the byte offset `offset` of a regular file, wherever the file's own offset stands;
// may be called from any thread.
long long read_at(int fd, char* data, std::size_t size, long long offset, int& error);
// Writes all of `data` to `fd`, going on after interruptions and partial writes.
// Returns 0 or the system's error number.
int write_all(int fd, const char* data, std::size_t size);
// Closes `fd`. Returns 0 or the error number, which a close can give for writes not yet made.
int close_file(int fd);
// The descriptor of standard output.
int standard_output();

// A scratch file: made exclusively, owner-only, under an unpredictable name in `directory`,
// its name removed at once so that no way out of the process leaves it behind. Returns 0 with
// the descriptor in `fd` and the name it had in `name`, or the error number.
int create_scratch_file(const std::string& directory, int& fd, std::string& name);
// Moves the file position of `fd` back to the start. Returns 0 or the error number.
int rewind_file(int fd);
// Moves the file position of `fd` to `offset` bytes from the start. Returns 0 or the error
// number.
int seek_file(int fd, long long offset);

// What a file read twice must still be the second time: its kind, size and time of change.
struct FileStamp {
  bool regular = false;  // a regular file, which can be read again from any place
  long long size = 0;
  long long modified = 0;  // nanoseconds since the system's epoch
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the open file `fd`. Returns 0 or the error number.
int file_stamp(int fd, FileStamp& stamp);

// How many files the process may hold open at once (its descriptor limit).
long long open_files_allowed();

// What tells two names of one file apart from names of two files: its device and inode.
struct FileId {
  std::uint64_t device = 0, inode = 0;
  bool known = false;  // false when the system would not say
  bool operator==(const FileId& o) const {
    return known && o.known && device == o.device && inode == o.inode;
  }
};

// The identity of the open file `fd`, or of the file `name` names (links followed); not known
// when there is none.
FileId file_id(int fd);
FileId file_id(const std::string& name);

// A new file that will stand at a name only when it is committed, so that a run that fails or
// is stopped leaves the file that was there before. It is written beside its target (in the
// same directory, which a rename needs): unnamed where the system allows it, otherwise under a
// unique hidden name that a SIGINT, SIGTERM or SIGHUP removes before the process ends.
// A target that is a symbolic link has the file it points to replaced, the link kept; an
// existing target's permission bits are kept. A target that exists and is not a regular file
// (a device, a pipe) can't be replaced by a rename: it is written in place, as before.
class StagedFile {
 public:
  // How the new file is made: unnamed where possible, or always under a hidden name (the way of
  // systems without unnamed files, which tests take on purpose).
  enum class Naming { unnamed_if_possible, hidden_name };

  StagedFile() = default;
  // Removes the new file unless it was committed.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Makes the new file for `target`. Returns 0, or the error number an open of `target` for
  // writing would give (a directory is EISDIR, a file that may not be written EACCES).
  int create(const std::string& target, Naming naming = Naming::unnamed_if_possible);
  // A descriptor of its own for writing the new file, which the caller closes; -1 with the
  // error number in `error` when the system has none to give.
  int writer_fd(int& error) const;
  // Puts the new file at its target, replacing what stood there. Returns 0 or the error number.
  int commit();
  // Removes the new file; nothing of it stays.
  void discard();

  const std::string& target() const { return target_; }
  // Whether it is written straight into its target, which is no regular file.
  bool in_place() const { return in_place_; }

 private:
  std::string target_;  // the name given
  std::string final_;   // the file it stands for: the target with its links followed
  std::string hidden_;  // the hidden name, while the file has one
  int fd_ = -1;
  bool in_place_ = false;  // written straight into a target that is no regular file
  [[maybe_unused]] unsigned long attributes_ = 0;  // Windows: the attributes it takes at the commit
};

// Commits the `count` files at `files` at once as far as signals go: a SIGINT, SIGTERM or
// SIGHUP arriving meanwhile takes effect after the last rename, and one already waiting ends the
// process before any. Returns 0, or the error number of the first commit that failed; `failed`
// then points at it (the files before it stand committed).
int commit_all(StagedFile* const* files, std::size_t count, StagedFile*& failed);

// --- The processor ---------------------------------------------------------------------------

// Whether the processor has what the avx512 kernel is built for (ZUM_AVX512_TARGET in
// common/kernels/parts.h): AVX-512 F, BW, VL, DQ, CD, VBMI and VBMI2, BMI, BMI2 and POPCNT. False
// on any other kind of processor.
bool processor_has_avx512();

// How many processors this process may run on (its affinity, where the system has one); at
// least 1.
int processors_available();

// The processor the calling thread runs on at this moment, or -1 where the system does not say.
int current_processor();
// Moves the calling thread to another of the processors it may run on than `processor`, and
// leaves it free to run on any of them again, as before: for a thread that the system has put on
// the processor of the thread it works with, where the two take turns while another processor
// may be idle. False, with nothing done, when it may run on no other processor or the system has
// no way (Linux alone has one here).
bool move_off_processor(int processor);

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread while alive. A thread started
// meanwhile keeps them blocked for good, so that they reach the thread that handles them.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
  // Whether one of them is waiting.
  bool pending() const;

 private:
  alignas(8) unsigned char saved_[256];  // the thread's signal mask before, as the system keeps it
};

}  // namespace zum
