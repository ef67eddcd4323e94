#pragma once
// Physical lines of a file, read whole whatever their length.
#include <cstddef>
#include <memory>
#include <string_view>

namespace zum {

class LineReader {
 public:
  enum class Status { line, end, error };

  // Takes ownership of `fd` when `owns` is set; a negative fd reads as an empty file.
  explicit LineReader(int fd, bool owns = true);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its newline; a last line without one is still a line.
  // The view stays valid until the next call. After `error` or `end`, only `end` follows.
  Status next(std::string_view& line);

  // Physical number, from 1, of the line last returned.
  long long line_number() const { return line_number_; }
  // The system's error number of a failed read.
  int error() const { return error_; }

 private:
  bool fill();

  int fd_;
  bool owns_;
  std::unique_ptr<char[]> buf_;
  std::size_t cap_;
  std::size_t begin_ = 0;    // first byte not yet handed out
  std::size_t end_ = 0;      // one past the last byte read
  std::size_t scanned_ = 0;  // bytes from begin_ known to hold no newline
  bool at_eof_ = false;
  int error_ = 0;
  bool error_returned_ = false;
  long long line_number_ = 0;
};

}  // namespace zum
