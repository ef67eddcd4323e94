#include "model/numbers.h"

#include <limits>
#include <string>

namespace zum {

namespace {

constexpr count_t count_max = std::numeric_limits<count_t>::max();
constexpr count_t count_min = std::numeric_limits<count_t>::min();

// Digits at the end of a wide value, for numbers too long to shift in 64 bits.
constexpr std::size_t low_digits = 20;

__int128 power_of_ten(std::size_t n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

__int128 digits_value(std::string_view digits) {
  __int128 v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// Adds +1 or -1 to a decimal digit string that is at least 1.
std::string step_digits(std::string_view digits, int step) {
  std::string s(digits);
  std::size_t i = s.size();
  while (i-- > 0) {
    if (step > 0) {
      if (s[i] != '9') {
        ++s[i];
        return s;
      }
      s[i] = '0';
    } else {
      if (s[i] != '0') {
        --s[i];
        break;
      }
      s[i] = '9';
    }
  }
  if (step > 0) return "1" + s;
  std::size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? std::string("0") : s.substr(first);
}

}  // namespace

count_t add_counts(count_t a, count_t b) {
  bool held = false;
  return add_counts(a, b, held);
}

count_t add_counts(count_t a, count_t b, bool& held) {
  count_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  held = true;
  return a > 0 ? count_max : count_min;
}

bool read_int(std::string_view s, std::size_t& pos, count_t& value, bool& held) {
  std::size_t i = pos;
  while (i < s.size() && is_space(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size() || !is_digit(s[i])) return false;
  // Accumulate towards the sign's side so that the most negative value is reachable.
  count_t v = 0;
  bool saturated = false;
  for (; i < s.size() && is_digit(s[i]); ++i) {
    if (saturated) continue;
    int d = s[i] - '0';
    if (__builtin_mul_overflow(v, 10, &v) ||
        (negative ? __builtin_sub_overflow(v, d, &v) : __builtin_add_overflow(v, d, &v))) {
      v = negative ? count_min : count_max;
      saturated = true;
    }
  }
  if (saturated) held = true;
  value = v;
  pos = i;
  return true;
}

count_t leading_int(std::string_view s, count_t fallback, bool& held) {
  std::size_t pos = 0;
  count_t v;
  return read_int(s, pos, v, held) ? v : fallback;
}

void write_int(Writer& out, count_t value) { out.advance(put_int(out.room(24), value)); }

void write_wide(Writer& out, __int128 value) {
  if (value >= count_min && value <= count_max) {
    write_int(out, static_cast<count_t>(value));
    return;
  }
  char text[48];
  char* p = text + sizeof text;
  bool negative = value < 0;
  // Work on the negative side, which holds every magnitude.
  __int128 v = negative ? value : -value;
  do {
    *--p = static_cast<char>('0' - static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  if (negative) *--p = '-';
  out.write(std::string_view(p, static_cast<std::size_t>(text + sizeof text - p)));
}

void write_hex(Writer& out, count_t value) { out.advance(put_hex(out.room(24), value)); }

void write_shifted(Writer& out, std::string_view digits, count_t offset) {
  if (digits.size() <= 18) {
    // The usual number: its value and the sum fit 64 bits.
    std::uint64_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    count_t sum;
    if (!__builtin_add_overflow(static_cast<count_t>(value), offset, &sum)) {
      out.advance(put_int(out.room(24), sum));
      return;
    }
  }
  std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string_view::npos ? std::string_view() : digits.substr(first);
  if (digits.size() <= 36) {
    // Fits a wide integer with room for any offset.
    write_wide(out, digits_value(digits) + offset);
    return;
  }
  // At least 10^36, far beyond any offset: shift the low digits and carry into the rest.
  std::string_view high = digits.substr(0, digits.size() - low_digits);
  __int128 low = digits_value(digits.substr(digits.size() - low_digits)) + offset;
  const __int128 base = power_of_ten(low_digits);
  std::string head(high);
  if (low >= base) {
    head = step_digits(high, +1);
    low -= base;
  } else if (low < 0) {
    head = step_digits(high, -1);
    low += base;
  }
  out.write(head);
  char tail[low_digits];
  for (std::size_t i = low_digits; i-- > 0;) {
    tail[i] = static_cast<char>('0' + static_cast<int>(low % 10));
    low /= 10;
  }
  out.write(std::string_view(tail, low_digits));
}

}  // namespace zum
