#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/system.h"
#include "common/system_parts.h"

namespace zum {

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t stop_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : stop_signals) sigaddset(&set, sig);
  return set;
}

// The hidden names of staged files not yet committed or discarded, which a stopping signal
// removes before the process ends. A signal handler can reach nothing else, so this one table is
// the process's own; it is changed only with the stop signals blocked, and a slot's name is
// complete before the slot is marked used.
constexpr int hidden_slots = 32;
constexpr std::size_t hidden_name_max = 4096;
char hidden_names[hidden_slots][hidden_name_max];
volatile sig_atomic_t hidden_used[hidden_slots];
volatile sig_atomic_t handler_installed = 0;

extern "C" void remove_hidden_and_stop(int sig) {
  for (int i = 0; i < hidden_slots; ++i)
    if (hidden_used[i]) ::unlink(hidden_names[i]);
  // Ends as killed by the signal, as without the handler: its default action, once this returns.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Installs the handler for each stop signal that is not ignored (nohup's SIGHUP stays ignored).
void install_handler() {
  if (handler_installed) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = remove_hidden_and_stop;
  action.sa_mask = stop_set();
  for (int sig : stop_signals) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
  handler_installed = 1;
}

// Called with the stop signals blocked. False when the table is full or the name too long.
bool remember_hidden(const std::string& name) {
  if (name.size() >= hidden_name_max) return false;
  for (int i = 0; i < hidden_slots; ++i) {
    if (hidden_used[i]) continue;
    std::memcpy(hidden_names[i], name.c_str(), name.size() + 1);
    hidden_used[i] = 1;
    install_handler();
    return true;
  }
  return false;
}

void forget_hidden(const std::string& name) {
  for (int i = 0; i < hidden_slots; ++i)
    if (hidden_used[i] && name == hidden_names[i]) {
      hidden_used[i] = 0;
      return;
    }
}

// The directory part of `path`, its "/" included; empty for a name in the working directory.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows the symbolic links of `name` to the file they lead to, which may not exist yet.
// Returns 0 with `path` set and, when it exists, `st`; or the error number.
int follow_links(const std::string& name, std::string& path, struct stat& st, bool& exists) {
  path = name;
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      exists = false;  // the new file is made where the name (or the dangling link) points
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return 0;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t got = ::readlink(path.c_str(), link.data(), link.size());
    if (got < 0) return errno;
    if (static_cast<std::size_t>(got) == link.size()) return ENAMETOOLONG;  // changed meanwhile
    link.resize(static_cast<std::size_t>(got));
    path = link.front() == '/' ? link : directory_of(path) + link;
  }
  return ELOOP;
}

// Six letters or digits that another run, or an earlier try of this one, is unlikely to take.
std::string unique_suffix(const void* self, int attempt) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t x =
      static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
      (static_cast<std::uint64_t>(::getpid()) << 40) ^ reinterpret_cast<std::uintptr_t>(self) ^
      (static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15ULL);
  return system_parts::letters_from(x);
}

// The hidden name of try `attempt` for the file `path`: beside it, beginning with a dot.
std::string hidden_name(const std::string& path, const void* self, int attempt) {
  const std::string dir = directory_of(path);
  return dir + "." + path.substr(dir.size()) + "." + unique_suffix(self, attempt);
}

constexpr int name_attempts = 100;

}  // namespace

std::size_t name_root_length(std::string_view) { return 0; }

std::string program_name(const char* argv0) {
  const char* slash = std::strrchr(argv0, '/');
  return slash != nullptr ? slash + 1 : argv0;
}

// The words come as they were given, and the streams pass bytes as they are already.
ProgramStart::ProgramStart(int count, char** words) : argc(count), argv(words) {}

std::string temporary_directory() {
  const char* dir = std::getenv("TMPDIR");
  return (dir != nullptr && *dir != '\0') ? dir : "/tmp";
}

namespace {

// The two forms of strerror_r: the GNU one returns the text, the POSIX one fills the buffer.
[[maybe_unused]] const char* text_of(const char* returned, const char*) { return returned; }
[[maybe_unused]] const char* text_of(int returned, const char* buffer) {
  return returned == 0 ? buffer : nullptr;
}

}  // namespace

std::string error_text(int error) {
  char buffer[256] = "";
  const char* text = text_of(::strerror_r(error, buffer, sizeof buffer), buffer);
  if (text == nullptr || *text == '\0') return "Unknown error " + std::to_string(error);
  return text;
}

int open_for_reading(const std::string& name, int& error) {
  error = 0;
  if (name.find('\0') != std::string::npos) {
    error = EINVAL;
    return -1;
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  // A directory opens, but its reads fail: refuse it here, like any file that can't be read.
  struct stat st;
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (S_ISDIR(st.st_mode))
    error = EISDIR;
  if (error == 0) return fd;
  ::close(fd);
  return -1;
}

namespace {

// Makes `read` (a read or pread of its own) again after an interruption: bytes read, 0 at the end
// of the file, or -1 with the error number in `error`.
template <class Read>
long long read_again(Read read, int& error) {
  for (;;) {
    const ssize_t got = read();
    if (got >= 0) return got;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

}  // namespace

long long read_some(int fd, char* data, std::size_t size, int& error) {
  return read_again([&] { return ::read(fd, data, size); }, error);
}

long long read_at(int fd, char* data, std::size_t size, long long offset, int& error) {
  return read_again([&] { return ::pread(fd, data, size, static_cast<off_t>(offset)); }, error);
}

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t done = ::write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (done == 0) return EIO;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return 0;
}

int close_file(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int standard_output() { return STDOUT_FILENO; }

int create_scratch_file(const std::string& directory, int& fd, std::string& name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += "zumcat.XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  if (::unlink(path.c_str()) != 0) {
    const int error = errno;
    ::close(fd);
    fd = -1;
    return error;
  }
  name = path;
  return 0;
}

int rewind_file(int fd) { return seek_file(fd, 0); }

int seek_file(int fd, long long offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == offset ? 0 : errno;
}

int file_stamp(int fd, FileStamp& stamp) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  stamp.regular = S_ISREG(st.st_mode);
  stamp.size = static_cast<long long>(st.st_size);
#if defined(__APPLE__)
  const struct timespec& changed = st.st_mtimespec;
#else
  const struct timespec& changed = st.st_mtim;
#endif
  stamp.modified = static_cast<long long>(changed.tv_sec) * 1000000000 + changed.tv_nsec;
  return 0;
}

long long open_files_allowed() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
  return static_cast<long long>(limit.rlim_cur);
}

int processors_available() {
#if defined(__linux__)
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 1 ? static_cast<int>(online) : 1;
}

int current_processor() {
#if defined(__linux__)
  return ::sched_getcpu();
#else
  return -1;
#endif
}

bool move_off_processor(int processor) {
#if defined(__linux__)
  cpu_set_t allowed;
  if (processor < 0 || processor >= CPU_SETSIZE ||
      ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2 ||
      !CPU_ISSET(processor, &allowed))
    return false;
  cpu_set_t others = allowed;
  CPU_CLR(processor, &others);
  // The thread leaves the processor before the first call returns; the second gives it back
  // every processor it had, where it stays until the system moves it again.
  if (::sched_setaffinity(0, sizeof others, &others) != 0) return false;
  ::sched_setaffinity(0, sizeof allowed, &allowed);
  return true;
#else
  (void)processor;
  return false;
#endif
}

FileId file_id(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

FileId file_id(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

StopSignalsHeld::StopSignalsHeld() {
  static_assert(sizeof(sigset_t) <= sizeof saved_ && alignof(sigset_t) <= 8);
  const sigset_t set = stop_set();
  ::pthread_sigmask(SIG_BLOCK, &set, reinterpret_cast<sigset_t*>(saved_));
}

StopSignalsHeld::~StopSignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}

bool StopSignalsHeld::pending() const {
  sigset_t waiting;
  if (::sigpending(&waiting) != 0) return false;
  for (int sig : stop_signals)
    if (sigismember(&waiting, sig) == 1) return true;
  return false;
}

StagedFile::~StagedFile() { discard(); }

int StagedFile::create(const std::string& target, Naming naming) {
  discard();
  target_ = target;
  struct stat st;
  bool exists = false;
  if (int error = follow_links(target, final_, st, exists); error != 0) return error;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) {
      fd_ = ::open(final_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
      if (fd_ < 0) return errno;
      in_place_ = true;
      return 0;
    }
    // A file the user may not write is refused as its open would be, though a rename could
    // replace it.
    if (::access(final_.c_str(), W_OK) != 0) return errno;
  }
  const std::string dir = directory_of(final_);
#if defined(O_TMPFILE)
  // An unnamed file needs /proc to be given its name at the commit.
  if (naming == Naming::unnamed_if_possible && ::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
#else
  (void)naming;
#endif
  if (fd_ < 0) {
    for (int attempt = 0; fd_ < 0; ++attempt) {
      if (attempt == name_attempts) return EEXIST;
      const std::string name = hidden_name(final_, this, attempt);
      StopSignalsHeld held;  // the name is known to the handler from the moment it exists
      fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0) {
        if (errno == EEXIST) continue;
        return errno;
      }
      if (!remember_hidden(name)) {
        ::unlink(name.c_str());
        ::close(fd_);
        fd_ = -1;
        return ENAMETOOLONG;
      }
      hidden_ = name;
    }
  }
  if (exists && ::fchmod(fd_, st.st_mode & 0777) != 0) {
    const int error = errno;
    discard();
    return error;
  }
  return 0;
}

int StagedFile::writer_fd(int& error) const {
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  error = fd < 0 ? errno : 0;
  return fd;
}

int StagedFile::commit() {
  if (fd_ < 0) return EBADF;
  if (!in_place_ && hidden_.empty()) {
    // An unnamed file can be linked to a new name but not renamed over an old one: it gets a
    // hidden name first.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; hidden_.empty(); ++attempt) {
      if (attempt == name_attempts) return EEXIST;
      const std::string name = hidden_name(final_, this, attempt);
      StopSignalsHeld held;
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST) continue;
        return errno;
      }
      if (!remember_hidden(name)) {
        ::unlink(name.c_str());
        return ENAMETOOLONG;
      }
      hidden_ = name;
    }
  }
  if (!in_place_) {
    StopSignalsHeld held;
    if (::rename(hidden_.c_str(), final_.c_str()) != 0) return errno;
    forget_hidden(hidden_);
    hidden_.clear();
  }
  ::close(fd_);
  fd_ = -1;
  in_place_ = false;
  return 0;
}

void StagedFile::discard() {
  if (!hidden_.empty()) {
    StopSignalsHeld held;
    ::unlink(hidden_.c_str());
    forget_hidden(hidden_);
    hidden_.clear();
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  in_place_ = false;
}

}  // namespace zum
