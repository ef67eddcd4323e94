#pragma once
// The one switch for code that depends on the host: vector instructions, and word-at-a-time
// tricks that load bytes into a word in little-endian order. Every such fast path keeps a
// general path beside it; building with ZUMCAT_PORTABLE (CMake option ZUMCAT_PORTABLE) leaves
// these fast paths out, so that only plain C++ runs, as on a host that offers neither.
#include <bit>
#include <cstdint>

#if defined(__SSE2__) && !defined(ZUMCAT_PORTABLE)
#define ZUM_SSE2 1
#include <emmintrin.h>
#endif

namespace zum {

// True where the word-at-a-time fast paths run: the build is not portable, and eight bytes
// loaded into a word hold the first in its lowest byte.
#if defined(ZUMCAT_PORTABLE)
inline constexpr bool host_words = false;
#else
inline constexpr bool host_words = std::endian::native == std::endian::little;
#endif

// The bytes of a word in the other order; a compiler turns it into one instruction.
constexpr std::uint64_t reverse_bytes(std::uint64_t x) {
  x = (x & 0x00FF00FF00FF00FFULL) << 8 | (x >> 8 & 0x00FF00FF00FF00FFULL);
  x = (x & 0x0000FFFF0000FFFFULL) << 16 | (x >> 16 & 0x0000FFFF0000FFFFULL);
  return x << 32 | x >> 32;
}

}  // namespace zum
