#include "common/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/kernels/parts.h"
#include "common/system.h"
#include "common/writer.h"

namespace zum {

namespace {
constexpr std::size_t initial_capacity = 128 * 1024;
// Reading ahead: the bytes of one read, and the room before them for the pending bytes of the
// read before, a line cut at the chunk's start (a longer one is joined in the reader's buffer).
constexpr std::size_t chunk_size = 128 * 1024;
constexpr std::size_t porch_size = 16 * 1024;
}  // namespace

LineReader::LineReader(int fd, bool owns, CarriageReturns carriage_returns, const Span& span)
    : fd_(fd),
      owns_(owns),
      buf_(new char[initial_capacity]),
      cap_(initial_capacity),
      data_(buf_.get()),
      line_number_(span.line_number),
      error_at_end_(span.error_at_end),
      carriage_returns_(carriage_returns) {
  if (fd_ < 0) {
    at_eof_ = true;
    return;
  }
  if (span.begin >= 0) {
    // Read by positioned reads from there on: the file's own offset is neither used nor moved,
    // so that readers on other threads may read other parts of the same descriptor.
    offset_ = span.begin;
    placed_ = true;
  }
  if (span.end >= 0) remaining_ = span.end > offset_ ? span.end - offset_ : 0;
}

LineReader::~LineReader() {
  stop_reading_ahead();  // before the file is closed: the spooler's thread may be reading it
  if (owns_ && fd_ >= 0) close_file(fd_);
}

void LineReader::read_ahead(Spooler* spooler) {
  if (spooler == nullptr || fd_ < 0 || at_eof_ || !placed_ || remaining_ >= 0 || copy_ != nullptr ||
      end_ != 0 || ahead_ != nullptr)
    return;
  chunk_memory_.reset(new char[ahead_chunks * (porch_size + chunk_size)]);
  ahead_ = spooler;
  ahead_offset_ = offset_;
  reading_ahead_ = true;
  for (int k = 0; k < ahead_chunks; ++k) queue_chunk(k);
}

char* LineReader::chunk(int k) const {
  return chunk_memory_.get() + static_cast<std::size_t>(k) * (porch_size + chunk_size) + porch_size;
}

void LineReader::queue_chunk(int k) {
  chunk_reads_[k] = &ahead_->queue_read(fd_, chunk(k), chunk_size, ahead_offset_);
  ahead_offset_ += static_cast<long long>(chunk_size);
}

void LineReader::stop_reading_ahead() {
  reading_ahead_ = false;
  for (ReadJob*& read : chunk_reads_) {
    if (read != nullptr) ahead_->drop_read(*read);
    read = nullptr;
  }
}

bool LineReader::fill_ahead() {
  // Chunk k holds the bytes that follow the buffer's: every chunk before it was read whole, or
  // nothing is queued any more and it is read here.
  const int k = next_chunk_;
  int error = 0;
  ReadJob* const read = std::exchange(chunk_reads_[k], nullptr);
  const long long got =
      read != nullptr
          ? ahead_->take_read(*read, error, chunk_reads_[(k + 1) % ahead_chunks])
          : read_at(fd_, chunk(k), chunk_size, offset_ + static_cast<long long>(end_), error);
  if (got <= 0) {
    error_ = error;
    at_eof_ = true;
    return false;
  }
  // A short read comes at the end of the file, or of one that changed: the chunks queued behind
  // it would not follow on, so they are read here, when needed.
  if (static_cast<std::size_t>(got) < chunk_size) stop_reading_ahead();
  const std::size_t pending = end_ - begin_;
  const auto size = static_cast<std::size_t>(got);
  const int released = held_chunk_;
  if (pending <= porch_size) {
    std::memcpy(chunk(k) - pending, data_ + begin_, pending);
    data_ = chunk(k) - pending;
    held_chunk_ = k;
  } else {
    // A line longer than the porch, so far: joined in the reader's own buffer, grown as needed.
    if (cap_ < pending + size) {
      const std::size_t capacity = std::max(cap_ * 2, pending + size);
      std::unique_ptr<char[]> bigger(new char[capacity]);
      std::memcpy(bigger.get(), data_ + begin_, pending);
      buf_ = std::move(bigger);
      cap_ = capacity;
    } else {
      std::memmove(buf_.get(), data_ + begin_, pending);
    }
    std::memcpy(buf_.get() + pending, chunk(k), size);
    data_ = buf_.get();
    held_chunk_ = -1;
  }
  offset_ += static_cast<long long>(begin_);
  begin_ = 0;
  end_ = pending + size;
  // The chunks no byte of the buffer lies in any more are read again, further on, in the order
  // they will be taken.
  if (reading_ahead_) {
    if (released >= 0) queue_chunk(released);
    if (held_chunk_ < 0) queue_chunk(k);
  }
  next_chunk_ = (k + 1) % ahead_chunks;
  return true;
}

// Reads more bytes behind the pending ones, making room first. False at end of file or error.
bool LineReader::fill() {
  if (ahead_ != nullptr) return fill_ahead();
  if (begin_ > 0) {
    std::memmove(buf_.get(), data_ + begin_, end_ - begin_);
    offset_ += static_cast<long long>(begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == cap_) {
    // A line longer than the buffer: grow it, so that no line is ever split.
    std::unique_ptr<char[]> bigger(new char[cap_ * 2]);
    std::memcpy(bigger.get(), buf_.get(), end_);
    buf_ = std::move(bigger);
    data_ = buf_.get();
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
  const long long got =
      placed_ ? read_at(fd_, data_ + end_, want, offset_ + static_cast<long long>(end_), error_)
              : read_some(fd_, data_ + end_, want, error_);
  if (got > 0) {
    if (copy_ != nullptr)
      copy_->write(std::string_view(data_ + end_, static_cast<std::size_t>(got)));
    end_ += static_cast<std::size_t>(got);
    if (remaining_ >= 0) remaining_ -= got;
    return true;
  }
  at_eof_ = true;
  return false;
}

std::string_view LineReader::next_run(long long max_lines, long long& count) {
  const char* const from = data_ + begin_;
  const char* const end = data_ + end_;
  const char* p = from;
  long long n = 0;
  if (max_lines > 0 && p < end && !kernel::stops_a_run(*p))
    p = kernels_->run_end(from, end, max_lines, n);
  const auto size = static_cast<std::size_t>(p - from);
  pass_lines(size, n);
  count = n;
  return std::string_view(from, size);
}

LineReader::Status LineReader::next_after_buffer(std::string_view& line) {
  for (;;) {
    const std::size_t pending = end_ - begin_;
    if (scanned_ < pending) {
      const char* from = data_ + begin_;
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
        const char* from = data_ + begin_;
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
