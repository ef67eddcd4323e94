#pragma once
// Buffered, checked output to a file descriptor. The first failure sticks: later writes are
// dropped, and the owner asks `failed()` and reports it once, with the file's name.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zum {

class Writer {
 public:
  Writer() = default;
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Starts writing to `fd`, which the writer then owns; `name` is what messages call it.
  void attach(int fd, std::string name);
  bool is_open() const { return fd_ >= 0; }

  void put(char c) {
    if (pos_ == cap_) spill();
    buf_[pos_++] = c;
  }
  void write(std::string_view s) {
    if (s.size() <= cap_ - pos_) {
      if (!s.empty()) __builtin_memcpy(buf_.get() + pos_, s.data(), s.size());
      pos_ += s.size();
    } else {
      write_long(s);
    }
  }
  void line(std::string_view s) {
    write(s);
    put('\n');
  }
  // Room for `n` bytes at the returned pointer, `n` at most 64 KiB: text made there in place is
  // taken by `advance` with the end of what was made, without a copy.
  char* room(std::size_t n) {
    if (cap_ - pos_ < n) spill();
    return buf_.get() + pos_;
  }
  void advance(char* end) { pos_ = static_cast<std::size_t>(end - buf_.get()); }

  // Hands the buffered bytes to the system. False once anything has failed.
  bool flush();
  // Flushes and closes the descriptor; false if anything failed, the close included.
  bool close();

  bool failed() const { return error_ != 0; }
  // Records a failure met outside the writer, such as a copy into its descriptor.
  void fail(int error) {
    if (error_ == 0) error_ = error;
  }
  int error() const { return error_; }
  const std::string& name() const { return name_; }
  int fd() const { return fd_; }

 private:
  void spill();
  void write_long(std::string_view s);
  void send(const char* data, std::size_t size);

  int fd_ = -1;
  std::string name_;
  std::unique_ptr<char[]> buf_;
  std::size_t cap_ = 0;
  std::size_t pos_ = 0;
  int error_ = 0;
};

// Writes all of `data` to `fd`, going on after interruptions and partial writes.
// Returns 0 or the system's error number.
int write_all(int fd, const char* data, std::size_t size);

}  // namespace zum
