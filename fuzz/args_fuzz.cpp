// Argument files: the words of a file of any bytes are the runs between blanks, tabs and line
// ends (a newline, with a carriage return right before it), a word beginning with "#" ends its
// line, and they replace the file's name in place.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/args.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string arg_file;  // in a directory of its own, made once

void remove_dir() {
  ::unlink(arg_file.c_str());
  ::rmdir(arg_file.substr(0, arg_file.rfind('/')).c_str());
}

std::vector<std::string> expected_words(std::string_view text) {
  std::vector<std::string> words;
  auto separator = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty()) {
    // One line: up to its newline, without the carriage return right before it or before the
    // end of the file.
    const std::size_t nl = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(std::min(nl + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t i = 0;
    while (i < line.size()) {
      if (separator(line[i])) {
        ++i;
        continue;
      }
      std::size_t start = i;
      while (i < line.size() && !separator(line[i])) ++i;
      if (line[start] == '#') break;  // a remark, to the end of its line
      std::string_view word = line.substr(start, i - start);
      // The list holds C strings: a word is seen up to its first NUL byte.
      words.emplace_back(word.substr(0, word.find('\0')));
    }
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/zumfuzz-args-XXXXXX";  // no dot: ".arg" must end the name only once
  if (::mkdtemp(dir) == nullptr) zumfuzz::fail("mkdtemp");
  arg_file = std::string(dir) + "/words.arg";
  std::atexit(remove_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int fd = ::open(arg_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || zum::write_all(fd, text.data(), text.size()) != 0 || ::close(fd) != 0)
    zumfuzz::fail("writing the argument file");

  std::vector<std::string> expected = {"zumcat"};
  for (std::string& word : expected_words(text)) expected.push_back(std::move(word));
  expected.push_back("last");

  std::string name = arg_file, last = "last", prog = "zumcat";
  char* argv[] = {prog.data(), name.data(), last.data()};
  zum::Args args(3, argv);
  if (args.argc != static_cast<int>(expected.size())) zumfuzz::fail("word count differs", text);
  for (int i = 0; i < args.argc; ++i)
    if (expected[static_cast<std::size_t>(i)] != args.argv[i]) zumfuzz::fail("word differs", text);
  return 0;
}
