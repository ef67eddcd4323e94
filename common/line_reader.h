#pragma once
// Physical lines of a file, read whole whatever their length.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/kernels/kernels.h"

namespace zum {

// What a carriage return right before a newline, or right before the end of the file, is: part
// of the line end, as in every text file that people write and the tools read; or data, in a
// file that a tool wrote itself and reads back, whose lines may end in one that must survive.
enum class CarriageReturns { end_lines, are_data };

// The part of a file a reader takes: from the byte offset `begin`, which starts a line, the lines
// before it numbering `line_number`; up to the offset `end`, where the reader meets the end of
// the file, or the read error `error_at_end` when that is not 0. `begin` < 0: from wherever the
// file stands, its offset counted as 0. `end` < 0: up to the file's own end. A reader given a
// `begin` reads by positioned reads and leaves the file's offset as it was: readers on two
// threads may read two parts of one descriptor.
struct Span {
  long long begin = -1;
  long long end = -1;
  long long line_number = 0;
  int error_at_end = 0;
};

class Writer;
class Spooler;
struct ReadJob;

class LineReader {
 public:
  enum class Status { line, end, error };

  // Takes ownership of `fd` when `owns` is set; a negative fd reads as an empty file.
  explicit LineReader(int fd, bool owns = true,
                      CarriageReturns carriage_returns = CarriageReturns::end_lines,
                      const Span& span = {});
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its line end: its newline, and one carriage return right before it
  // (CarriageReturns::end_lines); a carriage return anywhere else is data. A last line without
  // a newline is still a line, and a carriage return that ends the file ends it too.
  // The view stays valid until the next call. After `error` or `end`, only `end` follows.
  Status next(std::string_view& line) {
    // The usual case, inline: a whole line waits in the buffer.
    const char* from = data_ + begin_;
    if (const void* nl = std::memchr(from + scanned_, '\n', end_ - begin_ - scanned_)) {
      const auto len = static_cast<std::size_t>(static_cast<const char*>(nl) - from);
      line = std::string_view(from, len - ends_in_carriage_return(from, len));
      begin_ += len + 1;
      scanned_ = 0;
      ++line_number_;
      return Status::line;
    }
    return next_after_buffer(line);
  }

  // Whole lines waiting in the buffer, newlines included, that each begin with a printable byte
  // other than "#" and "@" and whose newline follows no carriage return: lines that next() and a
  // model's line rule pass as they are, handed out as one block. At most `max_lines` of them;
  // `count` gets how many. The block ends before the first other line and before a line not yet
  // whole in the buffer, and is empty when the next line is such a one: next() reads it (and
  // drops its carriage return), and fills the buffer again. Valid until the next call.
  std::string_view next_run(long long max_lines, long long& count);
  // The bytes waiting in the buffer, for a caller that takes whole lines from their start itself
  // and then passes them (pass_lines). Valid until the next call.
  std::string_view waiting() const { return {data_ + begin_, end_ - begin_}; }
  // Passes the first `size` bytes waiting: `lines` whole lines such as next_run hands out, taken
  // by the caller.
  void pass_lines(std::size_t size, long long lines) {
    begin_ += size;
    if (size > 0) scanned_ = 0;
    line_number_ += lines;
  }

  // Has `spooler`'s thread read the next chunks of the file while this reader hands out the
  // lines of the ones before; the bytes, lines and failures are the same. Only for a regular file
  // read from a span's `begin` to its end, none of whose bytes is copied, and given before
  // anything is read; nothing is read ahead without a spooler. The spooler outlives the reader.
  void read_ahead(Spooler* spooler);
  // The kernel next_run finds runs with: kernels() unless a test or a benchmark picks another.
  void use_kernels(const Kernels& kernels) { kernels_ = &kernels; }

  // Gives up the file without closing it: the caller owns `fd` again; nothing more is read.
  int release() {
    stop_reading_ahead();
    owns_ = false;
    at_eof_ = true;
    return fd_;
  }

  // Every byte read from the file from now on is also written to `copy`, in the order read, so
  // that the file can be read again from there when it can't be read twice.
  void copy_reads_to(Writer* copy) { copy_ = copy; }

  // Physical number, from 1, of the line last returned.
  long long line_number() const { return line_number_; }
  // The offset in the file of the first byte not yet handed out: where the line after the last
  // one returned begins.
  long long position() const { return offset_ + static_cast<long long>(begin_); }
  // The offset in the file after the last byte read from it: from the start of the file, how
  // many bytes were read (and copied, see copy_reads_to).
  long long read_end() const { return offset_ + static_cast<long long>(end_); }
  int fd() const { return fd_; }
  // The system's error number of a failed read.
  int error() const { return error_; }

 private:
  // next() when no whole line waits in the buffer.
  Status next_after_buffer(std::string_view& line);
  bool fill();
  // fill() when reading ahead: the pending bytes joined to the next chunk.
  bool fill_ahead();
  // Queues the read of chunk `k`, the next part of the file not yet queued.
  void queue_chunk(int k);
  // Drops every read queued: the next chunks are read when needed, here.
  void stop_reading_ahead();
  char* chunk(int k) const;
  // 1 when the `len` bytes at `line` end in a carriage return that belongs to the line end.
  std::size_t ends_in_carriage_return(const char* line, std::size_t len) const {
    return len != 0 && line[len - 1] == '\r' && carriage_returns_ == CarriageReturns::end_lines;
  }

  int fd_;
  bool owns_;
  std::unique_ptr<char[]> buf_;
  std::size_t cap_;
  char* data_;               // where the bytes read lie: buf_, or a chunk read ahead
  std::size_t begin_ = 0;    // first byte not yet handed out
  std::size_t end_ = 0;      // one past the last byte read
  std::size_t scanned_ = 0;  // bytes from begin_ known to hold no newline
  bool at_eof_ = false;
  int error_ = 0;
  bool error_returned_ = false;
  long long line_number_ = 0;
  long long offset_ = 0;      // the file offset of the buffer's first byte
  long long remaining_ = -1;  // bytes the span still lets it read; < 0: no bound
  int error_at_end_ = 0;
  Writer* copy_ = nullptr;
  // Reading ahead: the chunks, each behind a porch where the pending bytes of the chunk before
  // are put, so that no line is split; the read queued for each, or null; the chunk next taken,
  // and the one the pending bytes lie in (-1: none, they lie in buf_).
  static constexpr int ahead_chunks = 3;
  Spooler* ahead_ = nullptr;
  std::unique_ptr<char[]> chunk_memory_;
  ReadJob* chunk_reads_[ahead_chunks] = {};
  int next_chunk_ = 0;
  int held_chunk_ = -1;
  long long ahead_offset_ = 0;  // where the next chunk queued begins
  bool reading_ahead_ = false;  // chunks are queued as they are taken
  bool placed_ = false;  // offset_ is an offset in the file, not counted from wherever it stood
  const Kernels* kernels_ = &kernels();
  CarriageReturns carriage_returns_;
};

}  // namespace zum
