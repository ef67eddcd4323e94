#pragma once
// The line-reading rule: the one way every input text file of a model is read; and the lines
// that more than one kind of file holds.
#include <memory>
#include <string>
#include <string_view>

#include "common/line_reader.h"
#include "common/system.h"
#include "model/numbers.h"

namespace zum {

class ModelReader {
 public:
  ModelReader() = default;
  // Reads `fd`, which it then owns; `name` is what messages call the file.
  void attach(int fd, std::string name);
  // Reads the part `span` of `fd`, which stays the caller's: a part of a file read before, its
  // lines numbered on from where that reading stopped; read ahead on `ahead`'s thread where the
  // file and the span allow it (LineReader::read_ahead).
  void resume(int fd, std::string name, const Span& span, Spooler* ahead = nullptr);
  bool is_open() const { return lines_ != nullptr; }
  // Gives up the file: the descriptor is the caller's from now on, the reader reads no more.
  int release();
  // Every byte read from the file from now on is also written to `copy` (LineReader).
  void copy_reads_to(Writer* copy) {
    if (lines_) lines_->copy_reads_to(copy);
  }
  // Where the next line begins (LineReader::position).
  long long position() const { return lines_ ? lines_->position() : 0; }
  // How far the file was read (LineReader::read_end).
  long long read_end() const { return lines_ ? lines_->read_end() : 0; }
  // The descriptor read, or -1.
  int fd() const { return lines_ ? lines_->fd() : -1; }

  // The next data line: white space in front of it dropped, and skipped are the lines that are
  // then empty or begin with "#", "@" or a NUL byte. False at the end of the file, and after a
  // read error, which failed() and error() then tell: the tool that reads reports it.
  bool next(std::string_view& line) {
    if (!lines_) return false;
    std::string_view raw;
    const LineReader::Status status = lines_->next(raw);
    // The usual case, inline: a line that begins with a printable byte other than "#" and "@".
    if (status == LineReader::Status::line && !raw.empty()) {
      const auto first = static_cast<unsigned char>(raw.front());
      if (first > ' ' && first != '#' && first != '@') {
        line = raw;
        return true;
      }
    }
    return next_from(status, raw, line);
  }

  // Data lines that the line rule passes as they are (see LineReader::next_run), at most
  // `max_lines` of them, handed out as one block, newlines included; `count` gets how many. Empty
  // when the next line is not such a line or is not yet whole in the buffer: next() takes it.
  // line_number() is then the number of the block's last line. Valid until the next call.
  std::string_view next_run(long long max_lines, long long& count) {
    if (!lines_) {
      count = 0;
      return {};
    }
    return lines_->next_run(max_lines, count);
  }

  // The bytes waiting in the buffer, and the whole lines of them that a caller took itself
  // (LineReader::waiting, LineReader::pass_lines): lines that next_run would hand out.
  std::string_view waiting() const { return lines_ ? lines_->waiting() : std::string_view(); }
  void pass_lines(std::size_t size, long long lines) {
    if (lines_) lines_->pass_lines(size, lines);
  }

  long long line_number() const { return lines_ ? lines_->line_number() : 0; }
  bool failed() const { return error_ != 0; }
  // The system's error number of the read that failed, or 0.
  int error() const { return error_; }
  const std::string& name() const { return name_; }
  // Which file it reads, whatever the name it was opened by.
  const FileId& id() const { return id_; }

 private:
  // next() for the physical line `raw` just read with `status`, and on.
  bool next_from(LineReader::Status status, std::string_view raw, std::string_view& line);

  std::unique_ptr<LineReader> lines_;
  std::string name_;
  FileId id_;
  int error_ = 0;
};

// True when `line` begins with `keyword`, compared without regard to case.
bool starts_with_keyword(std::string_view line, std::string_view keyword);

// What a visitor of a file's lines tells its reader after a line that the reading may end at.
enum class Next { go_on, stop };

// The count line that opens a material or group file: its first data line, whatever it holds.
struct DeclaredCount {
  count_t value = 0;   // the number the line begins with; 0 when it begins with none
  bool given = false;  // it began with a number
  bool held = false;   // the number was past the 64-bit range and is held at its limit
};
DeclaredCount read_count_line(std::string_view line);
// Reads the count line, a material or group file's first data line, into `line` and `count`.
// False when the file has no data line.
bool read_count_head(ModelReader& in, std::string_view& line, DeclaredCount& count);

}  // namespace zum
