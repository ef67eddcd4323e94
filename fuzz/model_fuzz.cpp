// A whole model made of the fuzzer's bytes, merged twice over by doit: whatever the files hold,
// the run ends with status 0 or 1, writes all four outputs when it reports success, and leaves
// no scratch file behind.
//
// The bytes are the description, polygon, material and group files in that order, separated by
// lines holding only "%%"; files the bytes stop short of do not exist. The description may name
// any file of the model's directory ("/" is taken out of it, so that nothing outside is named).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "merge/driver.h"

namespace {

std::string top;  // holds model/, the working directory, and scratch/, the scratch files' home
const char* const model_files[] = {"m.zum", "m.ply", "m.mat", "m.grp"};
const char* const outputs[] = {"out.zum", "out.ply", "out.mat", "out.grp"};

void remove_files() {
  for (const char* name : model_files) ::unlink((top + "/model/" + name).c_str());
  for (const char* name : outputs) ::unlink((top + "/model/" + name).c_str());
  ::rmdir((top + "/model").c_str());
  ::rmdir((top + "/scratch").c_str());
  ::rmdir(top.c_str());
}

std::vector<std::string_view> sections(std::string_view text) {
  constexpr std::string_view separator = "\n%%\n";
  std::vector<std::string_view> parts;
  while (parts.size() < 3) {
    std::size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  parts.push_back(text);
  return parts;
}

void write_file(const char* name, std::string_view text) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || zum::write_all(fd, text.data(), text.size()) != 0 || ::close(fd) != 0)
    zumfuzz::fail("writing a model file", name);
}

bool scratch_empty() {
  DIR* dir = ::opendir((top + "/scratch").c_str());
  if (dir == nullptr) zumfuzz::fail("opendir");
  bool empty = true;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") empty = false;
  }
  ::closedir(dir);
  return empty;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/zumfuzz-model-XXXXXX";
  if (::mkdtemp(dir) == nullptr) zumfuzz::fail("mkdtemp");
  top = dir;
  if (::mkdir((top + "/model").c_str(), 0700) != 0 ||
      ::mkdir((top + "/scratch").c_str(), 0700) != 0)
    zumfuzz::fail("mkdir");
  if (::chdir((top + "/model").c_str()) != 0) zumfuzz::fail("chdir");
  ::setenv("TMPDIR", (top + "/scratch").c_str(), 1);
  std::atexit(remove_files);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zumfuzz::Bytes bytes(data, size);
  const bool verbose = (bytes.take_u8() & 1) != 0;
  for (const char* name : model_files) ::unlink(name);
  for (const char* name : outputs) ::unlink(name);

  const std::vector<std::string_view> parts = sections(bytes.rest());
  std::string description(parts[0]);
  for (char& c : description)
    if (c == '/') c = '_';
  write_file(model_files[0], description);
  for (std::size_t k = 1; k < parts.size(); ++k) write_file(model_files[k], parts[k]);

  std::string first = "m.zum", second = "m.zum";
  char* names[] = {first.data(), second.data()};
  zum::verbose = verbose ? 1 : 0;
  zum::outfile = "out";
  const int status = zum::doit(2, names);

  if (status != 0 && status != 1) zumfuzz::fail("status neither 0 nor 1");
  if (!scratch_empty()) zumfuzz::fail("a scratch file was left behind");
  if (status == 0) {
    struct stat st;
    for (const char* name : outputs)
      if (::stat(name, &st) != 0) zumfuzz::fail("success without an output", name);
  }
  return 0;
}
