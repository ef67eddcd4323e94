#include "model/names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/report.h"

namespace zum {

namespace {

// Opens `name`, refusing names the system would cut short at a NUL byte.
int open_name(const std::string& name, int flags, int& error) {
  if (name.find('\0') != std::string::npos) {
    error = EINVAL;
    return -1;
  }
  int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) error = errno;
  return fd;
}

}  // namespace

void report_open_failure(std::string_view name, int error) {
  report_cant_open(name);
  report_error(name, error);
}

std::string basename(std::string_view s) {
  // A dot in a directory name (out.d/merged, ../up) is part of the directory, not an extension.
  const std::size_t slash = s.rfind('/');
  const std::size_t last_component = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = s.rfind('.');
  if (dot == std::string_view::npos || dot < last_component) return std::string(s);
  return std::string(s.substr(0, dot));
}

std::string fullname(std::string_view org_name, const char* ext) {
  std::string name(org_name);
  if (ext != nullptr) {
    name.push_back('.');
    name.append(ext);
  }
  return name;
}

int open_input(const std::string& name, int& error) {
  error = 0;
  int fd = open_name(name, O_RDONLY, error);
  if (fd >= 0) {
    // A directory opens, but its reads fail: refuse it here, like any file that can't be read.
    struct stat st;
    if (::fstat(fd, &st) != 0)
      error = errno;
    else if (S_ISDIR(st.st_mode))
      error = EISDIR;
    if (error != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  return fd;
}

bool in_open(ModelReader& s, std::string_view base, const char* ext) {
  std::string name = fullname(base, ext);
  int error = 0;
  int fd = open_input(name, error);
  if (fd < 0) {
    report_open_failure(name, error);
    return false;
  }
  s.attach(fd, name);
  return true;
}

bool out_open(Writer& s, StagedFile& staged, std::string_view base, const char* ext) {
  std::string name = fullname(base, ext);
  int error = name.find('\0') != std::string::npos ? EINVAL : staged.create(name);
  const int fd = error == 0 ? staged.writer_fd(error) : -1;
  if (fd < 0) {
    staged.discard();
    report_open_failure(name, error);
    return false;
  }
  s.attach(fd, name);
  return true;
}

}  // namespace zum
