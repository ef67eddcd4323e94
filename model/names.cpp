#include "model/names.h"

#include <cerrno>

#include "common/system.h"

namespace zum {

std::string basename(std::string_view s) {
  // A dot in a directory name (out.d/merged, ../up) is part of the directory, not an extension.
  // A drive prefix ("C:" on Windows) belongs to the directory part too.
  const std::size_t slash = s.find_last_of(path_separators);
  const std::size_t last_component =
      slash == std::string_view::npos ? name_root_length(s) : slash + 1;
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

int open_input(const std::string& name, int& error) { return open_for_reading(name, error); }

bool in_open(ModelReader& s, std::string_view base, const char* ext, int& error) {
  std::string name = fullname(base, ext);
  int fd = open_input(name, error);
  if (fd < 0) return false;
  s.attach(fd, name);
  return true;
}

bool out_open(Writer& s, StagedFile& staged, std::string_view base, const char* ext, int& error) {
  std::string name = fullname(base, ext);
  error = name.find('\0') != std::string::npos ? EINVAL : staged.create(name);
  const int fd = error == 0 ? staged.writer_fd(error) : -1;
  if (fd < 0) {
    staged.discard();
    return false;
  }
  s.attach(fd, name);
  return true;
}

}  // namespace zum
