#pragma once
// A fresh directory for a test's files, removed with everything in it afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace zum::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zumtest.XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string path(std::string_view name) const { return path_ + "/" + std::string(name); }

  std::string write(std::string_view name, std::string_view content) const {
    std::string p = path(name);
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        std::abort();
      ::close(fd);
    }
    return p;
  }

  int open(std::string_view name) const { return ::open(path(name).c_str(), O_RDONLY); }

 private:
  std::string path_;
};

}  // namespace zum::testing
