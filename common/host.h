#pragma once
// The one switch for code that depends on the host: word-at-a-time tricks that load bytes into a
// word in little-endian order, and the vector kernels (common/kernels). Every such fast path keeps
// a general path beside it; building with ZUMCAT_PORTABLE (CMake option ZUMCAT_PORTABLE) leaves
// these fast paths out, so that only plain C++ runs, as on a host that offers neither.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zum {

// True where the word-at-a-time fast paths run: the build is not portable, and eight bytes
// loaded into a word hold the first in its lowest byte.
#if defined(ZUMCAT_PORTABLE)
inline constexpr bool host_words = false;
#else
inline constexpr bool host_words = std::endian::native == std::endian::little;
#endif

// The 64 bytes from `p` of a buffer ending at `end`, for code that reads them whole, and up to
// eight bytes from any of them: where the buffer ends too soon, they are read from a copy
// padded with zeros.
class Bytes64 {
 public:
  const char* at(const char* p, const char* end) {
    if (end - p >= 64 + 8) return p;
    std::memset(copy_, 0, sizeof copy_);
    std::memcpy(copy_, p, static_cast<std::size_t>(end - p < 64 ? end - p : 64));
    return copy_;
  }

 private:
  alignas(64) char copy_[64 + 8];
};

// A word with each byte 1: times a byte value, that value in every byte.
inline constexpr std::uint64_t byte_ones = 0x0101010101010101ULL;

// The bytes of a word in the other order; a compiler turns it into one instruction.
constexpr std::uint64_t reverse_bytes(std::uint64_t x) {
  x = (x & 0x00FF00FF00FF00FFULL) << 8 | (x >> 8 & 0x00FF00FF00FF00FFULL);
  x = (x & 0x0000FFFF0000FFFFULL) << 16 | (x >> 16 & 0x0000FFFF0000FFFFULL);
  return x << 32 | x >> 32;
}

}  // namespace zum
