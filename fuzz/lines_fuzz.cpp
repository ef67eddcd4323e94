// The line-reading rule: LineReader hands out every physical line whole, however long and
// wherever the buffer boundaries fall, without a carriage return that ends it, and ModelReader
// keeps exactly the data lines, without their leading white space.
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "common/line_reader.h"
#include "fuzz/fuzz_support.h"
#include "model/lines.h"

namespace {

// The file's text: the bytes, with a run of one byte stretched in at a chosen place so that
// lines cross the reader's buffer boundaries and make it grow. Most stretches are short, so that
// the fuzzer stays fast; a few reach several times the reader's first buffer.
std::string file_text(zumfuzz::Bytes& bytes) {
  const std::size_t size_code = bytes.take_u8();
  const std::size_t stretch = size_code < 250 ? size_code : (size_code - 249) * 96 * 1024;
  const std::size_t at_bits = bytes.take_u16();
  std::string text(bytes.rest());
  if (stretch == 0 || text.empty()) return text;
  const std::size_t at = at_bits % text.size();
  text.insert(at, stretch, text[at]);
  return text;
}

// The lines up to each newline and after the last, each without a carriage return right
// before its newline or the end of the file.
std::vector<std::string> physical_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    std::size_t to = nl;
    if (to > from && text[to - 1] == '\r') --to;
    lines.emplace_back(text, from, to - from);
    from = nl + 1;
  }
  return lines;
}

std::vector<std::string> data_lines(const std::vector<std::string>& physical) {
  std::vector<std::string> lines;
  for (const std::string& line : physical) {
    std::size_t i = 0;
    while (i < line.size() && zum::is_space(line[i])) ++i;
    if (i == line.size() || line[i] == '#' || line[i] == '@' || line[i] == '\0') continue;
    lines.push_back(line.substr(i));
  }
  return lines;
}

int file_holding(const std::string& text) {
  int fd = ::memfd_create("zumfuzz-lines", 0);
  if (fd < 0) zumfuzz::fail("memfd_create");
  if (zum::write_all(fd, text.data(), text.size()) != 0) zumfuzz::fail("write");
  if (::lseek(fd, 0, SEEK_SET) != 0) zumfuzz::fail("lseek");
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zumfuzz::Bytes bytes(data, size);
  const std::string text = file_text(bytes);
  const std::vector<std::string> physical = physical_lines(text);

  {
    zum::LineReader reader(file_holding(text));
    std::string_view line;
    std::size_t k = 0;
    while (reader.next(line) == zum::LineReader::Status::line) {
      if (k >= physical.size() || line != physical[k]) zumfuzz::fail("physical line differs");
      if (reader.line_number() != static_cast<long long>(k + 1)) zumfuzz::fail("line number");
      ++k;
    }
    if (k != physical.size()) zumfuzz::fail("physical lines missing");
    if (reader.next(line) != zum::LineReader::Status::end) zumfuzz::fail("end does not stick");
  }

  const std::vector<std::string> expected = data_lines(physical);
  zum::ModelReader reader;
  reader.attach(file_holding(text), "fuzz");
  std::string_view line;
  std::size_t k = 0;
  while (reader.next(line)) {
    if (k >= expected.size() || line != expected[k]) zumfuzz::fail("data line differs");
    ++k;
  }
  if (k != expected.size() || reader.failed()) zumfuzz::fail("data lines missing");
  return 0;
}
