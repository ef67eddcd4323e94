#include "common/writer.h"

#include <unistd.h>

#include <cerrno>

namespace zum {

namespace {
constexpr std::size_t buffer_size = 64 * 1024;
}

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t done = ::write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (done == 0) return EIO;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return 0;
}

Writer::~Writer() {
  if (fd_ >= 0) ::close(fd_);
}

void Writer::attach(int fd, std::string name) {
  fd_ = fd;
  name_ = std::move(name);
  buf_.reset(new char[buffer_size]);
  cap_ = buffer_size;
  pos_ = 0;
  error_ = 0;
}

void Writer::send(const char* data, std::size_t size) {
  if (error_ != 0) return;
  if (fd_ < 0) {
    error_ = EBADF;
    return;
  }
  error_ = write_all(fd_, data, size);
}

void Writer::spill() {
  if (cap_ == 0) {
    // Never attached: every byte would be lost, which is a failure like any other.
    buf_.reset(new char[buffer_size]);
    cap_ = buffer_size;
    error_ = error_ != 0 ? error_ : EBADF;
  }
  send(buf_.get(), pos_);
  pos_ = 0;
}

void Writer::write_long(std::string_view s) {
  spill();
  if (s.size() < cap_) {
    __builtin_memcpy(buf_.get(), s.data(), s.size());
    pos_ = s.size();
  } else {
    send(s.data(), s.size());
  }
}

bool Writer::flush() {
  if (pos_ > 0) spill();
  return error_ == 0;
}

bool Writer::close() {
  flush();
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
  }
  return error_ == 0;
}

}  // namespace zum
