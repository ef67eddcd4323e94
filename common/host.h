#pragma once
// The one switch for code that depends on the host: vector instructions, and word-at-a-time
// tricks that load bytes into a word in little-endian order. Every such fast path keeps a
// general path beside it; building with ZUMCAT_PORTABLE (CMake option ZUMCAT_PORTABLE) leaves
// these fast paths out, so that only plain C++ runs, as on a host that offers neither.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(ZUMCAT_PORTABLE)
#define ZUM_SSE2 1
#include <emmintrin.h>
#endif

// Wider vector code, built beside the SSE2 code with the target attribute below and run only
// where the processor has it (avx512_available).
#if defined(ZUM_SSE2) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZUM_AVX512 1
#include <immintrin.h>
#define ZUM_AVX512_TARGET                                                          \
  __attribute__((                                                                  \
      target("avx512f,avx512bw,avx512vl,avx512dq,avx512cd,avx512vbmi,avx512vbmi2," \
             "bmi,bmi2,popcnt")))
#endif

namespace zum {

// True where the word-at-a-time fast paths run: the build is not portable, and eight bytes
// loaded into a word hold the first in its lowest byte.
#if defined(ZUMCAT_PORTABLE)
inline constexpr bool host_words = false;
#else
inline constexpr bool host_words = std::endian::native == std::endian::little;
#endif

// Whether the processor runs the code built with ZUM_AVX512_TARGET; false without it.
inline bool avx512_available() {
#if defined(ZUM_AVX512)
  static const bool available =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  return available;
#else
  return false;
#endif
}

// Which vectors a fast path with wider ones uses: the widest the processor has, or the narrow
// ones every processor of its kind has, which tests compare with the wide ones.
enum class Vectors { best, narrow };

// Whether Vectors::best means wider vectors than Vectors::narrow on this processor.
inline bool wider_vectors() { return avx512_available(); }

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
