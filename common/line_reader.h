#pragma once
// Physical lines of a file, read whole whatever their length.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/host.h"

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
  Status next(std::string_view& line) {
    // The usual case, inline: a whole line waits in the buffer.
    const char* from = buf_.get() + begin_;
    if (const void* nl = std::memchr(from + scanned_, '\n', end_ - begin_ - scanned_)) {
      const auto len = static_cast<std::size_t>(static_cast<const char*>(nl) - from);
      line = std::string_view(from, len);
      begin_ += len + 1;
      scanned_ = 0;
      ++line_number_;
      return Status::line;
    }
    return next_after_buffer(line);
  }

  // Whole lines waiting in the buffer, newlines included, that each begin with a printable byte
  // other than "#" and "@": lines that a model's line rule passes as they are, handed out as one
  // block. At most `max_lines` of them; `count` gets how many. The block ends before the first
  // other line and before a line not yet whole in the buffer, and is empty when the next line is
  // such a one: next() reads it, and fills the buffer again. Valid until the next call.
  std::string_view next_run(long long max_lines, long long& count);

  // The vectors next_run looks for runs with: the widest the processor has (the default), or
  // those every x86-64 processor has, which tests compare with the others.
  void use_vectors(Vectors vectors) { vectors_ = vectors; }

  // Physical number, from 1, of the line last returned.
  long long line_number() const { return line_number_; }
  // The system's error number of a failed read.
  int error() const { return error_; }

 private:
  // next() when no whole line waits in the buffer.
  Status next_after_buffer(std::string_view& line);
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
  Vectors vectors_ = Vectors::best;
};

}  // namespace zum
