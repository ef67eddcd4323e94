#pragma once
// Counts and the decimal conversions every record rewriter shares; the character classes and
// the conversions into a buffer come from common/digits.h.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/digits.h"
#include "common/host.h"
#include "common/writer.h"

namespace zum {

// Counts, totals and indices. Totals hold at the limits of the range rather than overflow.
using count_t = std::int64_t;

// True when `s` holds white space alone, or nothing.
inline bool is_blank(std::string_view s) {
  for (char c : s)
    if (!is_space(c)) return false;
  return true;
}

// The sum, held at the limits of the range; `held` is set when it had to be, and left alone
// otherwise, so that one flag gathers every number of a line.
count_t add_counts(count_t a, count_t b);
count_t add_counts(count_t a, count_t b, bool& held);
// Whether a + b would be held at a limit of the range.
inline bool sum_held(count_t a, count_t b) {
  count_t sum;
  return __builtin_add_overflow(a, b, &sum);
}

// Converts an optionally signed decimal integer at `pos`, after white space, as the C
// library's conversions do; values past the 64-bit range hold at its limits, and then `held` is
// set (it is never cleared). On success `pos` moves past the digits; with no digit there,
// nothing changes and the result is false.
bool read_int(std::string_view s, std::size_t& pos, count_t& value, bool& held);
inline bool read_int(std::string_view s, std::size_t& pos, count_t& value) {
  bool held = false;
  return read_int(s, pos, value, held);
}

// The integer at the start of a line, or `fallback` when the line does not begin with one;
// `held` as for read_int.
count_t leading_int(std::string_view s, count_t fallback, bool& held);
inline count_t leading_int(std::string_view s, count_t fallback) {
  bool held = false;
  return leading_int(s, fallback, held);
}

void write_int(Writer& out, count_t value);
void write_wide(Writer& out, __int128 value);
// Lower-case hexadecimal without prefix or leading zeros; negative flags as 64-bit patterns.
void write_hex(Writer& out, count_t value);

// Writes the number spelled by `digits` (empty means 0) plus `offset`, exactly and without
// leading zeros, however many digits there are.
void write_shifted(Writer& out, std::string_view digits, count_t offset);

}  // namespace zum
