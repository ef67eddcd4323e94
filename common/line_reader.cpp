#include "common/line_reader.h"

#include <cerrno>
#include <cstring>

#include "common/kernels/parts.h"
#include "common/system.h"
#include "common/writer.h"

namespace zum {

namespace {
constexpr std::size_t initial_capacity = 128 * 1024;
}

LineReader::LineReader(int fd, bool owns, CarriageReturns carriage_returns, const Span& span)
    : fd_(fd),
      owns_(owns),
      buf_(new char[initial_capacity]),
      cap_(initial_capacity),
      line_number_(span.line_number),
      error_at_end_(span.error_at_end),
      carriage_returns_(carriage_returns) {
  if (fd_ < 0) {
    at_eof_ = true;
    return;
  }
  if (span.begin >= 0) {
    offset_ = span.begin;
    // A failed seek is a failed read, told at the first line asked for.
    if (int error = seek_file(fd_, span.begin); error != 0) {
      error_ = error;
      at_eof_ = true;
    }
  }
  if (span.end >= 0) remaining_ = span.end > offset_ ? span.end - offset_ : 0;
}

LineReader::~LineReader() {
  if (owns_ && fd_ >= 0) close_file(fd_);
}

// Reads more bytes behind the pending ones, making room first. False at end of file or error.
bool LineReader::fill() {
  if (begin_ > 0) {
    std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
    offset_ += static_cast<long long>(begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == cap_) {
    // A line longer than the buffer: grow it, so that no line is ever split.
    std::unique_ptr<char[]> bigger(new char[cap_ * 2]);
    std::memcpy(bigger.get(), buf_.get(), end_);
    buf_ = std::move(bigger);
    cap_ *= 2;
  }
  std::size_t want = cap_ - end_;
  if (remaining_ >= 0) {
    if (remaining_ == 0) {
      error_ = error_at_end_;
      at_eof_ = true;
      return false;
    }
    if (static_cast<unsigned long long>(remaining_) < want)
      want = static_cast<std::size_t>(remaining_);
  }
  const long long got = read_some(fd_, buf_.get() + end_, want, error_);
  if (got > 0) {
    if (copy_ != nullptr)
      copy_->write(std::string_view(buf_.get() + end_, static_cast<std::size_t>(got)));
    end_ += static_cast<std::size_t>(got);
    if (remaining_ >= 0) remaining_ -= got;
    return true;
  }
  at_eof_ = true;
  return false;
}

std::string_view LineReader::next_run(long long max_lines, long long& count) {
  const char* const from = buf_.get() + begin_;
  const char* const end = buf_.get() + end_;
  const char* p = from;
  long long n = 0;
  if (max_lines > 0 && p < end && !kernel::stops_a_run(*p))
    p = kernels_->run_end(from, end, max_lines, n);
  const auto size = static_cast<std::size_t>(p - from);
  begin_ += size;
  if (size > 0) scanned_ = 0;
  line_number_ += n;
  count = n;
  return std::string_view(from, size);
}

LineReader::Status LineReader::next_after_buffer(std::string_view& line) {
  for (;;) {
    const std::size_t pending = end_ - begin_;
    if (scanned_ < pending) {
      const char* from = buf_.get() + begin_;
      const void* nl = std::memchr(from + scanned_, '\n', pending - scanned_);
      if (nl != nullptr) {
        const std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nl) - from);
        line = std::string_view(from, len - ends_in_carriage_return(from, len));
        begin_ += len + 1;
        scanned_ = 0;
        ++line_number_;
        return Status::line;
      }
      scanned_ = pending;
    }
    if (at_eof_ || !fill()) {
      if (error_ != 0 && !error_returned_) {
        // What was read before the failure is not a line: the reader gives it up.
        error_returned_ = true;
        begin_ = end_;
        scanned_ = 0;
        return Status::error;
      }
      if (begin_ < end_) {
        // The last line, without a newline: a carriage return at the end of the file ends it.
        const char* from = buf_.get() + begin_;
        line = std::string_view(from, end_ - begin_ - ends_in_carriage_return(from, end_ - begin_));
        begin_ = end_;
        scanned_ = 0;
        ++line_number_;
        return Status::line;
      }
      return Status::end;
    }
  }
}

}  // namespace zum
