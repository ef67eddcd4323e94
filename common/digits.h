#pragma once
// Digits at the byte level: the character classes of numbers, numbers written into a buffer
// that the caller sized, and the word-at-a-time digit arithmetic of the fast paths. Below the
// model formats, so that the kernels (common/kernels) and the record rewriters share them.
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/host.h"

namespace zum {

// Blank, tab, newline, carriage return, vertical tab, form feed; no other byte.
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The eight decimal digits of `v`, below 10^8, leading zeros included, as the values 0 to 9 of
// the bytes of a little-endian word, the first digit in its lowest byte: `v` split in halves of
// four digits, then of two, then of one, each lane divided by a multiply.
inline std::uint64_t eight_digits(std::uint64_t v) {
  std::uint64_t x = v / 10000 | (v % 10000) << 32;
  const std::uint64_t hundreds_up = (x * 10486) >> 20 & (0x7FULL << 32 | 0x7FULL);
  x = ((x - 100 * hundreds_up) << 16) + hundreds_up;
  const std::uint64_t tens_up = (x * 103) >> 10 & 0x000F000F000F000FULL;
  return tens_up + ((x - 10 * tens_up) << 8);
}

// Offsets below 10^8 added to numbers of at most eight digits digit by digit, eight digits in
// one word, without conversion to binary and back: in a word whose lowest byte holds a number's
// last digit (the values 0 to 9, zeros above its first), each digit of the offset is biased by
// 246, so that a byte overflows, carrying into the next digit, exactly when its decimal sum
// reaches 10; the bytes that did not overflow lose the bias afterwards. Words hold their bytes
// as loaded on a little-endian host: for host_words paths.
constexpr std::int64_t decimal_offset_limit = 100000000;

// The eight bytes at `p` read as a word: returns how many digits begin them (0 to 8) and sets
// `digits` to those digits as the values 0 to 9 of the word's high bytes, zeros below them
// (the digits 1, 2, 3 as the bytes 0 0 0 0 0 1 2 3 from the lowest). The top bit of each byte is
// kept apart so that no byte carries into the next.
inline int leading_digits(const char* p, std::uint64_t& digits) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  x ^= byte_ones * '0';
  const std::uint64_t stop =
      (((x & (byte_ones * 0x7F)) + byte_ones * 0x76) | x) & (byte_ones * 0x80);
  const int n = stop == 0 ? 8 : std::countr_zero(stop) >> 3;
  digits = n == 0 ? 0 : x << (8 * (8 - n));
  return n;
}

// The value of such digits: pairs, fours, eights.
inline std::uint64_t digits_value(std::uint64_t x) {
  x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFULL;
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFULL;
  return (x * 10000 + (x >> 32)) & 0xFFFFFFFFULL;
}

// The value of such digits read in hexadecimal, as a merge writes a flag: "10" is sixteen.
inline std::uint64_t hex_digits_value(std::uint64_t x) {
  x = (x * 16 + (x >> 8)) & 0x00FF00FF00FF00FFULL;
  x = (x * 256 + (x >> 16)) & 0x0000FFFF0000FFFFULL;
  return (x * 65536 + (x >> 32)) & 0xFFFFFFFFULL;
}

// Whether such digits are 10 or more: a digit other than the last is not 0.
inline bool digits_from_10(std::uint64_t x) { return (x << 8) != 0; }

// The word that add_decimal adds for `offset`, from 0 to 10^8 - 1.
inline std::uint64_t decimal_addend(std::int64_t offset) {
  return reverse_bytes(eight_digits(static_cast<std::uint64_t>(offset))) + byte_ones * 246;
}

// The sum of the digits `digits` and an addend, in `decimal`, the same way round; false when
// it would have nine digits.
inline bool add_decimal(std::uint64_t digits, std::uint64_t addend, std::uint64_t& decimal) {
  const std::uint64_t sum = digits + addend;
  if (sum < digits) return false;
  const std::uint64_t carried = ((digits ^ addend ^ sum) >> 8) & byte_ones;  // one a digit
  decimal = sum - (carried ^ byte_ones) * 246;
  return true;
}

// Writes the digits of such a sum at `p`, which has room for 8 bytes, without leading zeros (0
// as "0"), and returns the end.
inline char* put_decimal(char* p, std::uint64_t decimal) {
  const int top = (63 - std::countl_zero(decimal | 1)) >> 3;  // its first digit not 0
  const std::uint64_t text = (reverse_bytes(decimal) >> (8 * (7 - top))) + byte_ones * '0';
  std::memcpy(p, &text, 8);
  return p + top + 1;
}

// Writes `value` in decimal at `p`, which has room for 20 bytes (all of which it may change),
// and returns the end of the number: the conversion of write_int, for a rewriter that fills
// Writer::room itself.
inline char* put_int(char* p, std::int64_t value) {
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  static constexpr std::uint64_t pow10[] = {1ULL,
                                            10ULL,
                                            100ULL,
                                            1000ULL,
                                            10000ULL,
                                            100000ULL,
                                            1000000ULL,
                                            10000000ULL,
                                            100000000ULL,
                                            1000000000ULL,
                                            10000000000ULL,
                                            100000000000ULL,
                                            1000000000000ULL,
                                            10000000000000ULL,
                                            100000000000000ULL,
                                            1000000000000000ULL,
                                            10000000000000000ULL,
                                            100000000000000000ULL,
                                            1000000000000000000ULL,
                                            10000000000000000000ULL};
  std::uint64_t v = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *p++ = '-';
    v = 0 - v;
  }
  if constexpr (host_words) {
    if (v < 100000000) {
      std::uint64_t x = eight_digits(v);
      // The leading zeros are the bytes before the first that is not 0 (the last for 0 itself).
      const std::uint64_t nonzero =
          ((x + 0x7F7F7F7F7F7F7F7FULL) & 0x8080808080808080ULL) | std::uint64_t{1} << 63;
      const unsigned zeros = static_cast<unsigned>(std::countr_zero(nonzero)) >> 3;
      x = (x + 0x3030303030303030ULL) >> (8 * zeros);
      std::memcpy(p, &x, 8);
      return p + (8 - zeros);
    }
  }
  // The digit count from the bit length: log10(2) is about 1233 / 4096. Setting the lowest bit
  // changes it for 0 alone, which then has one digit like the others below 10.
  const std::uint64_t odd = v | 1;
  const unsigned approx = (64 - static_cast<unsigned>(std::countl_zero(odd))) * 1233 >> 12;
  const unsigned length = approx + (odd >= pow10[approx]);
  char* const end = p + length;
  char* q = end;
  while (v >= 100) {
    const std::uint64_t pair = v % 100;
    v /= 100;
    q -= 2;
    q[0] = pairs[2 * pair];
    q[1] = pairs[2 * pair + 1];
  }
  if (v >= 10) {
    q[-2] = pairs[2 * v];
    q[-1] = pairs[2 * v + 1];
  } else {
    q[-1] = static_cast<char>('0' + v);
  }
  return end;
}

// Writes `value` at `p`, which has room for 16 bytes, in lower-case hexadecimal without prefix
// or leading zeros, a negative flag as its 64-bit pattern, and returns the end: the conversion
// of write_hex, for a rewriter that fills Writer::room itself. The usual flags take one byte.
inline char* put_hex(char* p, std::int64_t value) {
  const auto v = static_cast<std::uint64_t>(value);
  if (v < 16) {
    *p = "0123456789abcdef"[v];
    return p + 1;
  }
  return std::to_chars(p, p + 16, v, 16).ptr;
}

}  // namespace zum
