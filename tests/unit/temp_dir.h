#pragma once
// A fresh directory for a test's files, removed with everything in it afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "common/system.h"

namespace zum::testing {

// A new directory in the system's temporary directory, its name `prefix` and a number that no
// other test run takes (made exclusively: a name that exists is passed over).
inline std::string new_temp_dir(std::string_view prefix) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    const std::filesystem::path dir = base / (std::string(prefix) + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(dir, error)) return dir.string();
    if (error) std::abort();
  }
}

class TempDir {
 public:
  TempDir() : path_(new_temp_dir("zumtest.")) {}
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string path(std::string_view name) const { return path_ + "/" + std::string(name); }

  std::string write(std::string_view name, std::string_view content) const {
    std::string p = path(name);
    std::ofstream file(p, std::ios::binary | std::ios::trunc);
    if (!file.write(content.data(), static_cast<std::streamsize>(content.size()))) std::abort();
    return p;
  }

  int open(std::string_view name) const {
    int error = 0;
    return zum::open_for_reading(path(name), error);
  }

  // A new file `name` and a descriptor open for writing it only (which can't be read), made by
  // the platform layer's way of making output files.
  int open_for_writing(std::string_view name) const {
    StagedFile staged;
    int error = 0;
    if (staged.create(path(name)) != 0) return -1;
    const int fd = staged.writer_fd(error);
    if (fd >= 0 && staged.commit() != 0) {
      close_file(fd);
      return -1;
    }
    return fd;
  }

 private:
  std::string path_;
};

}  // namespace zum::testing
