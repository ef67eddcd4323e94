// The platform layer for Windows (built with MinGW-w64). Descriptors are the C library's, each
// over a handle of the system, which every read, write and seek goes to directly: files are
// binary, offsets and sizes 64-bit, and names UTF-8, opened by the system's wide-character calls.
#define _CRT_RAND_S  // rand_s: the system's random numbers, for unpredictable names
// <windows.h> before the system's other headers, which need its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "common/system.h"
#include "common/system_parts.h"

namespace zum {

namespace {

// The error number of the system's error code: the C library's text of each is the one Linux
// gives for the same failure.
int error_number(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    default:
      return EIO;
  }
}

int last_error() { return error_number(::GetLastError()); }

// The error number of `code`, met on a name: a path that passes through a file which is not a
// directory is ENOTDIR, as on POSIX, where Windows says only that the path is not found.
int name_error(const std::wstring& name, DWORD code) {
  if (code != ERROR_PATH_NOT_FOUND) return error_number(code);
  std::wstring prefix = name;
  for (;;) {
    const std::size_t slash = prefix.find_last_of(L"/\\");
    if (slash == std::wstring::npos || slash == 0) return ENOENT;
    prefix.resize(slash);
    const DWORD attributes = ::GetFileAttributesW(prefix.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ENOENT : ENOTDIR;
  }
}

// `name` in UTF-16 for the wide-character calls. A name that is not UTF-8 is taken in the
// system's code page, as a narrow call would take it. False for a name with a NUL byte, which
// the system would cut short.
bool widen(std::string_view name, std::wstring& wide) {
  wide.clear();
  if (name.find('\0') != std::string_view::npos) return false;
  if (name.empty()) return true;
  if (name.size() > 0x7fffffff) return false;
  const int size = static_cast<int>(name.size());
  UINT code_page = CP_UTF8;
  int length =
      ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
  if (length == 0) {
    code_page = CP_ACP;
    length = ::MultiByteToWideChar(code_page, 0, name.data(), size, nullptr, 0);
    if (length == 0) return false;
  }
  wide.resize(static_cast<std::size_t>(length));
  ::MultiByteToWideChar(code_page, code_page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, name.data(),
                        size, wide.data(), length);
  return true;
}

std::string narrow(const wchar_t* wide) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return std::string();
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// A descriptor of the C library over `handle`, which it then owns; -1 (the handle closed) with
// the error number in `error` when it has none to give.
int descriptor_of(HANDLE handle, int flags, int& error) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    error = errno != 0 ? errno : EMFILE;
    ::CloseHandle(handle);
  }
  return fd;
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The largest piece one ReadFile or WriteFile moves.
constexpr std::size_t max_transfer = std::size_t{1} << 30;

// What a console's close or Ctrl-C meets: the hidden names of staged files not yet committed or
// discarded, removed by the handler, which the system runs in a thread of its own. The lock is
// held by StopSignalsHeld, so that a stop that arrives meanwhile waits for its release, as a
// blocked signal does on POSIX.
constexpr int hidden_slots = 32;

struct HiddenNames {
  std::recursive_mutex lock;
  std::wstring names[hidden_slots];
  bool used[hidden_slots] = {};
  volatile LONG stop_waiting = 0;
  bool handler_installed = false;
};

HiddenNames& hidden_names() {
  static HiddenNames table;
  return table;
}

BOOL WINAPI remove_hidden_and_stop(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  HiddenNames& table = hidden_names();
  ::InterlockedExchange(&table.stop_waiting, 1);
  const std::lock_guard<std::recursive_mutex> held(table.lock);
  for (int i = 0; i < hidden_slots; ++i)
    if (table.used[i]) ::DeleteFileW(table.names[i].c_str());
  // The next handler, the system's, ends the process as without this one.
  return FALSE;
}

// Called with the lock held. False when the table is full.
bool remember_hidden(const std::wstring& name) {
  HiddenNames& table = hidden_names();
  for (int i = 0; i < hidden_slots; ++i) {
    if (table.used[i]) continue;
    table.names[i] = name;
    table.used[i] = true;
    if (!table.handler_installed)
      table.handler_installed = ::SetConsoleCtrlHandler(remove_hidden_and_stop, TRUE) != 0;
    return true;
  }
  return false;
}

void forget_hidden(const std::wstring& name) {
  HiddenNames& table = hidden_names();
  for (int i = 0; i < hidden_slots; ++i)
    if (table.used[i] && table.names[i] == name) {
      table.used[i] = false;
      table.names[i].clear();
      return;
    }
}

bool is_separator(char c) { return path_separators.find(c) != std::string_view::npos; }

// The directory part of `path`, its separator or drive prefix included; empty for a name in the
// working directory.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of(path_separators);
  const std::size_t start = slash == std::string::npos ? name_root_length(path) : slash + 1;
  return path.substr(0, start);
}

// Six letters or digits that another run, or an earlier try of this one, is unlikely to take.
std::string unique_suffix(const void* self, int attempt) {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  std::uint64_t x = static_cast<std::uint64_t>(now.QuadPart) ^
                    (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40) ^
                    reinterpret_cast<std::uintptr_t>(self) ^
                    (static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15ULL);
  unsigned int random = 0;
  if (::rand_s(&random) == 0) x ^= static_cast<std::uint64_t>(random) << 16;
  return system_parts::letters_from(x);
}

// The hidden name of try `attempt` for the file `path`: beside it, beginning with a dot.
std::string hidden_name(const std::string& path, const void* self, int attempt) {
  const std::string dir = directory_of(path);
  return dir + "." + path.substr(dir.size()) + "." + unique_suffix(self, attempt);
}

constexpr int name_attempts = 100;

// The environment variable `name` in UTF-8; empty when unset.
std::string environment(const wchar_t* name) {
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::string();
  std::wstring value(size, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(name, value.data(), size);
  if (got == 0 || got >= size) return std::string();
  value.resize(got);
  return narrow(value.c_str());
}

}  // namespace

std::size_t name_root_length(std::string_view name) {
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return drive ? 2 : 0;
}

std::string program_name(const char* argv0) {
  std::string name(argv0);
  const std::size_t slash = name.find_last_of(path_separators);
  const std::size_t start = slash == std::string::npos ? name_root_length(name) : slash + 1;
  name.erase(0, start);
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == ".exe") name.resize(name.size() - 4);
  }
  return name;
}

ProgramStart::ProgramStart(int count, char** words) : argc(count), argv(words) {
  // Newlines stay newlines on both streams, as in every file the tools write.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  int wide_count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &wide_count);
  if (wide == nullptr) return;  // the words as the C library gave them
  words_.reserve(static_cast<std::size_t>(wide_count));
  for (int i = 0; i < wide_count; ++i) words_.push_back(narrow(wide[i]));
  ::LocalFree(wide);
  for (std::string& word : words_) pointers_.push_back(word.data());
  pointers_.push_back(nullptr);
  argc = wide_count;
  argv = pointers_.data();
}

std::string error_text(int error) {
  char buffer[256] = "";
  if (::strerror_s(buffer, sizeof buffer, error) != 0 || buffer[0] == '\0')
    return "Unknown error " + std::to_string(error);
  return buffer;
}

std::string temporary_directory() {
  for (const wchar_t* name : {L"TMPDIR", L"TMP", L"TEMP"}) {
    std::string dir = environment(name);
    if (!dir.empty()) return dir;
  }
  wchar_t path[MAX_PATH + 2];
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, path);
  if (length == 0 || length > MAX_PATH + 1) return ".";
  return narrow(path);
}

int open_for_reading(const std::string& name, int& error) {
  error = 0;
  std::wstring wide;
  if (!widen(name, wide)) {
    error = EINVAL;
    return -1;
  }
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A directory can't be opened as a file at all: the system says access is denied.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    error = code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                    (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                ? EISDIR
                : name_error(wide, code);
    return -1;
  }
  return descriptor_of(handle, _O_RDONLY, error);
}

namespace {

// One read of `fd`, at the file pointer or, with `at`, at its offset, which moves no shared
// pointer first: read_some and read_at.
long long read_file(int fd, char* data, std::size_t size, OVERLAPPED* at, int& error) {
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min(size, max_transfer));
  if (::ReadFile(handle_of(fd), data, want, &got, at)) return got;
  const DWORD code = ::GetLastError();
  // The writer of a pipe has closed it, or the file has ended: an end like any other.
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
  // A handle not open for reading, as POSIX says of its descriptor.
  error = code == ERROR_ACCESS_DENIED ? EBADF : error_number(code);
  return -1;
}

}  // namespace

long long read_some(int fd, char* data, std::size_t size, int& error) {
  return read_file(fd, data, size, nullptr, error);
}

long long read_at(int fd, char* data, std::size_t size, long long offset, int& error) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  return read_file(fd, data, size, &at, error);
}

int write_all(int fd, const char* data, std::size_t size) {
  const HANDLE handle = handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  while (size > 0) {
    DWORD done = 0;
    const DWORD want = static_cast<DWORD>(std::min(size, max_transfer));
    if (!::WriteFile(handle, data, want, &done, nullptr)) {
      const DWORD code = ::GetLastError();
      return code == ERROR_ACCESS_DENIED ? EBADF : error_number(code);  // not open for writing
    }
    if (done == 0) return EIO;
    data += done;
    size -= done;
  }
  return 0;
}

int close_file(int fd) { return ::_close(fd) == 0 ? 0 : errno; }

int standard_output() { return 1; }

int create_scratch_file(const std::string& directory, int& fd, std::string& name) {
  fd = -1;
  std::string path = directory;
  if (path.empty()) path = ".";
  if (!is_separator(path.back())) {
    // The separator the directory's name already uses, so that messages name it consistently.
    const std::size_t last = path.find_last_of(path_separators);
    path.push_back(last == std::string::npos ? '\\' : path[last]);
  }
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    const std::string candidate = path + "zumcat." + unique_suffix(&fd, attempt);
    std::wstring wide;
    if (!widen(candidate, wide)) return EINVAL;
    // No other open while it lives, and the system removes it once the last handle closes,
    // however the process ends.
    const HANDLE handle = ::CreateFileW(
        wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
      return error_number(code);
    }
    int error = 0;
    fd = descriptor_of(handle, _O_RDWR, error);
    if (fd < 0) return error;
    name = candidate;
    return 0;
  }
  return EEXIST;
}

int rewind_file(int fd) { return seek_file(fd, 0); }

int seek_file(int fd, long long offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  return ::SetFilePointerEx(handle_of(fd), to, nullptr, FILE_BEGIN) ? 0 : last_error();
}

int file_stamp(int fd, FileStamp& stamp) {
  const HANDLE handle = handle_of(fd);
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) {
    // A pipe or a console has no such information: it is no regular file.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
      stamp = {};
      return 0;
    }
    return last_error();
  }
  stamp.regular = ::GetFileType(handle) == FILE_TYPE_DISK &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  stamp.size = static_cast<long long>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                      info.nFileSizeLow);
  // Windows counts in 100-nanosecond steps.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime;
  stamp.modified = static_cast<long long>(ticks) * 100;
  return 0;
}

// The C library's table of descriptors holds 8192, but every open file is also a descriptor of
// wine's server, whose own limit (1024 by default) is met long before: the lower bound holds on
// both.
long long open_files_allowed() { return 512; }

int processors_available() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0) return 1;
  return std::popcount(static_cast<std::uint64_t>(process));
}

int current_processor() { return static_cast<int>(::GetCurrentProcessorNumber()); }

// Not done here: Windows gives the threads of a process ideal processors of their own.
bool move_off_processor(int) { return false; }

namespace {

FileId id_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return {};
  const std::uint64_t index =
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return {info.dwVolumeSerialNumber, index, true};
}

}  // namespace

FileId file_id(int fd) {
  const HANDLE handle = handle_of(fd);
  return handle == INVALID_HANDLE_VALUE ? FileId{} : id_of(handle);
}

FileId file_id(const std::string& name) {
  std::wstring wide;
  if (!widen(name, wide)) return {};
  // No access asked for: the file's identity alone, a directory's too.
  const HANDLE handle = ::CreateFileW(wide.c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  const FileId id = id_of(handle);
  ::CloseHandle(handle);
  return id;
}

// Windows has no signals to block: a console's Ctrl-C or close runs the handler in a thread of
// its own, which waits for the lock that this holds.
StopSignalsHeld::StopSignalsHeld() {
  static_assert(sizeof(std::recursive_mutex*) <= sizeof saved_);
  hidden_names().lock.lock();
}

StopSignalsHeld::~StopSignalsHeld() { hidden_names().lock.unlock(); }

bool StopSignalsHeld::pending() const { return hidden_names().stop_waiting != 0; }

StagedFile::~StagedFile() { discard(); }

int StagedFile::create(const std::string& target, Naming) {
  discard();
  target_ = target;
  final_ = target;
  std::wstring wide;
  if (!widen(target, wide)) return EINVAL;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
    // Opening it for writing tells a device (NUL, CON), written in place, from a file, and
    // refuses a file the user may not write, as its open would, though a rename could replace it.
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_error();
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
      int error = 0;
      fd_ = descriptor_of(handle, _O_WRONLY, error);
      if (fd_ < 0) return error;
      in_place_ = true;
      return 0;
    }
    ::CloseHandle(handle);
  }
  // The new file's attributes are the target's once committed; it is hidden until then.
  attributes_ = attributes == INVALID_FILE_ATTRIBUTES
                    ? FILE_ATTRIBUTE_NORMAL
                    : attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (attributes_ == 0) attributes_ = FILE_ATTRIBUTE_NORMAL;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    if (attempt == name_attempts) return EEXIST;
    const std::string name = hidden_name(final_, this, attempt);
    std::wstring hidden;
    if (!widen(name, hidden)) return EINVAL;
    StopSignalsHeld held;  // the name is known to the handler from the moment it exists
    // Others may read and delete it meanwhile: the rename at the commit needs the latter.
    const HANDLE handle = ::CreateFileW(hidden.c_str(), GENERIC_WRITE, share_all, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
      return name_error(hidden, code);
    }
    if (!remember_hidden(hidden)) {
      ::CloseHandle(handle);
      ::DeleteFileW(hidden.c_str());
      return ENFILE;
    }
    hidden_ = name;
    int error = 0;
    fd_ = descriptor_of(handle, _O_WRONLY, error);
    if (fd_ < 0) {
      discard();
      return error;
    }
  }
  return 0;
}

int StagedFile::writer_fd(int& error) const {
  error = 0;
  HANDLE copy = nullptr;
  const HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, handle_of(fd_), process, &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    error = last_error();
    return -1;
  }
  return descriptor_of(copy, _O_WRONLY, error);
}

int StagedFile::commit() {
  if (fd_ < 0) return EBADF;
  if (!in_place_) {
    std::wstring hidden, final_name;
    widen(hidden_, hidden);
    widen(final_, final_name);
    StopSignalsHeld held;
    if (!::SetFileAttributesW(hidden.c_str(), attributes_)) return last_error();
    if (!::MoveFileExW(hidden.c_str(), final_name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      const int error = last_error();
      ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
      return error;
    }
    forget_hidden(hidden);
    hidden_.clear();
  }
  ::_close(fd_);
  fd_ = -1;
  in_place_ = false;
  return 0;
}

void StagedFile::discard() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (!hidden_.empty()) {
    std::wstring hidden;
    widen(hidden_, hidden);
    StopSignalsHeld held;
    ::DeleteFileW(hidden.c_str());
    forget_hidden(hidden);
    hidden_.clear();
  }
  in_place_ = false;
}

}  // namespace zum
