#pragma once
// What the fuzz targets share: taking numbers off the front of the fuzzer's bytes, and capturing
// what a Writer writes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/writer.h"
#include "model/numbers.h"

namespace zumfuzz {

// Stops the run with a message the fuzzer keeps next to the input that caused it.
[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  if (!detail.empty()) {
    std::fprintf(stderr, "  detail: ");
    std::fwrite(detail.data(), 1, detail.size(), stderr);
    std::fputc('\n', stderr);
  }
  std::abort();
}

// The fuzzer's bytes, consumed from the front.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint64_t take_u64() { return take_uint(8); }
  std::uint64_t take_u16() { return take_uint(2); }
  std::uint8_t take_u8() { return static_cast<std::uint8_t>(take_uint(1)); }
  // Everything not taken yet; it lives in the fuzzer's own buffer, so that ASan sees a read
  // past its end.
  std::string_view rest() const { return rest_; }

 private:
  std::uint64_t take_uint(std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < width && !rest_.empty(); ++k) {
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(rest_[0])) << (8 * k);
      rest_.remove_prefix(1);
    }
    return v;
  }

  std::string_view rest_;
};

// A Writer whose bytes can be read back: it writes into an anonymous memory file.
class Capture {
 public:
  Capture() : fd_(::memfd_create("zumfuzz", 0)) {
    if (fd_ < 0) fail("memfd_create");
    writer_.attach(::dup(fd_), "capture");
  }
  ~Capture() { ::close(fd_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  zum::Writer& writer() { return writer_; }

  // Everything written so far.
  std::string text() {
    if (!writer_.flush()) fail("capture writer failed");
    std::string out;
    char chunk[65536];
    off_t at = 0;
    for (;;) {
      ssize_t got = ::pread(fd_, chunk, sizeof chunk, at);
      if (got < 0) fail("pread");
      if (got == 0) break;
      out.append(chunk, static_cast<std::size_t>(got));
      at += got;
    }
    return out;
  }

 private:
  int fd_;
  zum::Writer writer_;
};

// A decimal text of any 128-bit value, written independently of the code under test.
inline std::string decimal(__int128 v) {
  if (v == 0) return "0";
  bool negative = v < 0;
  unsigned __int128 m = negative ? -static_cast<unsigned __int128>(v) : v;
  std::string s;
  while (m != 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  return negative ? "-" + s : s;
}

}  // namespace zumfuzz
