#pragma once
// Counts, character classes and the decimal conversions every record rewriter shares.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/writer.h"

namespace zum {

// Counts, totals and indices. Totals hold at the limits of the range rather than overflow.
using count_t = std::int64_t;

// Blank, tab, newline, carriage return, vertical tab, form feed; no other byte.
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

count_t add_counts(count_t a, count_t b);

// Converts an optionally signed decimal integer at `pos`, after white space, as the C
// library's conversions do; values past the 64-bit range hold at its limits. On success `pos`
// moves past the digits; with no digit there, nothing changes and the result is false.
bool read_int(std::string_view s, std::size_t& pos, count_t& value);

// The integer at the start of a line, or `fallback` when the line does not begin with one.
count_t leading_int(std::string_view s, count_t fallback);

void write_int(Writer& out, count_t value);
void write_wide(Writer& out, __int128 value);
// Lower-case hexadecimal without prefix or leading zeros; negative flags as 64-bit patterns.
void write_hex(Writer& out, count_t value);

// Writes the number spelled by `digits` (empty means 0) plus `offset`, exactly and without
// leading zeros, however many digits there are.
void write_shifted(Writer& out, std::string_view digits, count_t offset);

}  // namespace zum
