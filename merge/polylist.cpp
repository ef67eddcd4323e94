#include "merge/polylist.h"

#include <cstdint>

#include "model/polylist.h"

namespace zum {

namespace {

struct Shifter {
  count_t offset;
  Writer& out;
  void number(std::string_view digits) { write_shifted(out, digits, offset); }
  void separator(std::string_view text) { out.write(text); }
};

// Lines up to this long take the fast path: the room it asks of the writer stays small.
constexpr std::size_t usual_line = 512;

// The usual list, written at `to`: numbers of at most 18 digits whose sums fit 64 bits, each
// joined to the next by a bare "-" or ",", the list ended by the end of the line or by a byte
// other than a separator. Returns the end of what it wrote and sets `end_of_list`, or returns
// null for any other list (white space before a separator, a separator not followed by a digit,
// a longer number), which the general scan then writes.
char* shift_usual_list(std::string_view line, count_t offset, char* to, std::size_t& end_of_list) {
  const char* p = line.data();
  const char* const end = p + line.size();
  if (p == end || !is_digit(*p)) return nullptr;
  // Numbers of up to seven digits followed by eight readable bytes are added to an offset below
  // 10^8 digit by digit, eight bytes at once, where the host loads words so.
  const bool by_digits = host_words && offset >= 0 && offset < decimal_offset_limit;
  const std::uint64_t addend = by_digits ? decimal_addend(offset) : 0;
  for (;;) {
    bool added = false;
    if (by_digits && end - p >= 8) {
      std::uint64_t x, decimal;
      const int n = leading_digits(p, x);  // from 1: the list is at a digit
      if (n < 8 && add_decimal(reverse_bytes(x), addend, decimal)) {
        to = put_decimal(to, decimal);
        p += n;
        added = true;
      }
    }
    if (!added) {
      const char* const start = p;
      std::uint64_t value = 0;
      do {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
      } while (p != end && is_digit(*p));
      count_t sum;
      if (p - start > 18 || __builtin_add_overflow(static_cast<count_t>(value), offset, &sum))
        return nullptr;
      to = put_int(to, sum);
    }
    end_of_list = static_cast<std::size_t>(p - line.data());
    if (p == end) return to;
    const char c = *p;
    if (c == '-' || c == ',') {
      if (p + 1 == end || !is_digit(p[1])) return nullptr;
      *to++ = c;
      ++p;
      continue;
    }
    // White space after a number ends the list unless a separator follows it.
    while (p != end && is_space(*p)) ++p;
    if (p != end && (*p == '-' || *p == ',')) return nullptr;
    return to;
  }
}

}  // namespace

std::size_t shift_polygon_list(std::string_view line, count_t offset, Writer& out) {
  if (line.size() <= usual_line) {
    // Each byte of the list gives at most 11 written: a one-digit number and its separator
    // become at most a 20-byte sum and the separator.
    char* const to = out.room(11 * line.size() + 24);
    std::size_t end_of_list = 0;
    if (char* const written = shift_usual_list(line, offset, to, end_of_list)) {
      out.advance(written);
      return end_of_list;
    }
  }
  return shift_polygon_list_general(line, offset, out);
}

std::size_t shift_polygon_list_general(std::string_view line, count_t offset, Writer& out) {
  Shifter shifter{offset, out};
  return scan_polygon_list(line, shifter);
}

}  // namespace zum
