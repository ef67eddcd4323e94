#include "merge/polygon_line.h"

#include <cstdint>
#include <cstring>

#include "common/host.h"
#include "common/kernels/parts.h"
#include "model/polygons.h"

namespace zum {

namespace {

// Reads an optionally signed decimal of at most 18 digits after white space at `p`, as read_int
// does; false, with `p` anywhere, where read_int would find no number or could need its limits.
inline bool read_short_int(const char*& p, const char* end, count_t& value) {
  if (p < end && *p == ' ') ++p;  // the usual single blank
  while (p < end && is_space(*p)) ++p;
  bool negative = false;
  if (p < end && !is_digit(*p)) {
    if (*p != '+' && *p != '-') return false;
    negative = *p++ == '-';
  }
  if constexpr (host_words) {
    if (end - p >= 8) {
      // Eight bytes at once; eight digits may go on, for the loop below.
      std::uint64_t x;
      const int n = leading_digits(p, x);
      if (n == 0) return false;
      if (n < 8) {
        p += n;
        const auto v = static_cast<count_t>(digits_value(x));
        value = negative ? -v : v;
        return true;
      }
    }
  }
  const char* first = p;
  std::uint64_t u = 0;
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (d > 9) break;
    u = u * 10 + d;
  }
  if (p == first || p - first > 18) return false;
  value = negative ? -static_cast<count_t>(u) : static_cast<count_t>(u);
  return true;
}

// Writes the polygon line of the nine numbers in `field`, shifted, and returns true; returns
// false, having written nothing, when a shifted value would not fit 64 bits.
bool write_fields(const count_t (&field)[9], count_t vert_total, count_t norm_total, Writer& out) {
  // Nine numbers of up to 20 characters, eight blanks and a newline.
  char* q = put_hex(out.room(9 * 20 + 9), field[0]);
  for (int k = 1; k < 9; ++k) {
    count_t shifted;
    if (__builtin_add_overflow(field[k], k <= 4 ? vert_total : norm_total, &shifted)) return false;
    *q++ = ' ';
    q = put_int(q, shifted);
  }
  *q++ = '\n';
  out.advance(q);
  return true;
}

// Alone, the line's flag form is set at once; a path that takes the line after all sets it
// again.
struct NoteFlagForm {
  FlagForm& form;
  void take(std::uint64_t flag) {
    form = digits_from_10(flag) ? FlagForm::digits : FlagForm::other;
  }
  void take_back(kernel::PlainNumbers) {}
};

// The usual polygon line, found by bit masks that the kernel's classify gives: at most 64 bytes
// of digits and blanks alone, its first nine numbers of at most eight digits. Returns false,
// having written nothing, for any other line. It runs where host_words holds.
inline bool write_plain_polygon_line(std::string_view line, count_t vert_total, count_t norm_total,
                                     DigitFlags digits, Writer& out, FlagForm& form,
                                     const Kernels& table) {
  const std::size_t n = line.size();
  if (n > 64) return false;
  // A copy with room for an eight-byte read at any byte of the line; zeros are neither digits
  // nor blanks.
  alignas(64) char text[80] = {};
  std::memcpy(text, line.data(), n);
  const ByteClasses c = table.classify(text);
  const std::uint64_t all = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  if ((c.digits | c.blanks) != all) return false;  // a sign, a tab, a letter: the general rules
  kernel::PlainNumbers numbers(text, c.digits);
  const bool hexadecimal = digits == DigitFlags::hexadecimal;
  PlainShift shift;
  if (kernel::plain_shift(vert_total, norm_total, hexadecimal, shift)) {
    char* const q = kernel::write_plain_fields(
        numbers, shift, hexadecimal, out.room(kernel::plain_line_room), NoteFlagForm{form});
    if (q == nullptr) return false;
    out.advance(q);
    return true;
  }
  count_t field[9];
  for (int k = 0; k < 9; ++k) {
    std::uint64_t x;
    if (!numbers.next(x)) return false;
    if (k == 0) NoteFlagForm{form}.take(x);
    field[k] = static_cast<count_t>(k == 0 ? kernel::flag_value(x, hexadecimal) : digits_value(x));
  }
  return write_fields(field, vert_total, norm_total, out);
}

// The common polygon line: nine numbers of at most 18 digits whose shifted values fit 64 bits,
// the flag perhaps in hexadecimal as a merge writes it. Writes it whole and returns true;
// returns false, having written nothing, for any other line.
bool write_usual_polygon_line(std::string_view line, count_t vert_total, count_t norm_total,
                              DigitFlags digits, Writer& out, FlagForm& form) {
  count_t field[9];
  const char* p = line.data();
  const char* end = p + line.size();
  FlagForm found = FlagForm::other;
  if (digits == DigitFlags::hexadecimal) {
    // Every word of hexadecimal digits is read so; anything else is decimal.
    std::size_t flag_end = 0;
    bool held = false;
    if (!read_flag(line, flag_end, field[0], held, digits, found) || held) return false;
    p = line.data() + flag_end;
  } else {
    // A decimal flag ends at white space; anything else may be a flag in hexadecimal. When it
    // is not, the decimal reading stands, and the field after it decides.
    const bool decimal = read_short_int(p, end, field[0]);
    if (!decimal || (p < end && !is_space(*p))) {
      std::size_t flag_end = 0;
      bool held = false;
      if (read_hex_flag(line, flag_end, field[0], held)) {
        if (held) return false;
        p = line.data() + flag_end;
        found = FlagForm::letters;
      } else if (!decimal) {
        return false;
      }
    } else if (field[0] >= 10) {
      // Digits alone unless a plus sign stands before them.
      const char* first = line.data();
      while (is_space(*first)) ++first;
      if (*first != '+') found = FlagForm::digits;
    }
  }
  for (int k = 1; k < 9; ++k)
    if (!read_short_int(p, end, field[k])) return false;
  if (!write_fields(field, vert_total, norm_total, out)) return false;
  form = found;
  return true;
}

// The general rules: the fields read one by one as read_int reads them, every sum made wide.
// Inline in write_polygon_line too, where the compiler then keeps the writer in a register
// across the fast paths.
inline bool write_general_line(std::string_view line, count_t vert_total, count_t norm_total,
                               DigitFlags digits, Writer& out, bool& held, FlagForm& form) {
  // flag, four vertex indices, four normal indices
  count_t field[9] = {};
  std::size_t pos = 0;
  int got = read_polygon_fields(line, pos, field, held, digits, form);
  write_hex(out, field[0]);
  for (int k = 1; k < 9; ++k) {
    out.put(' ');
    write_wide(out, static_cast<__int128>(field[k]) + (k <= 4 ? vert_total : norm_total));
  }
  out.put('\n');
  return got == 9;
}

// The index of the first of the whole lines of `block` whose flag is digits from 10 up, by the
// general rules (the block's line count when none is).
[[gnu::cold]] long long first_flag_from_10(std::string_view block) {
  long long index = 0;
  for (; !block.empty(); ++index) {
    const std::size_t nl = block.find('\n');
    if (flag_form(block.substr(0, nl)) == FlagForm::digits) break;
    block.remove_prefix(nl + 1);
  }
  return index;
}

}  // namespace

std::size_t write_plain_polygon_lines(std::string_view block, count_t vert_total,
                                      count_t norm_total, DigitFlags digits, Writer& out,
                                      long long& lines, FlagCensus& flags, long long first_line,
                                      const Kernels& table) {
  lines = 0;
  PlainShift shift;
  if (!kernel::plain_shift(vert_total, norm_total, digits == DigitFlags::hexadecimal, shift))
    return 0;
  long long from_10_flags = 0;
  const std::size_t taken =
      table.write_plain_polygon_lines(block, shift, out, lines, from_10_flags);
  // The kernel only counts the flags from 10 up: most files hold many. The line of the first is
  // looked for here, once in a file.
  if (from_10_flags != 0) {
    if (flags.digits == 0)
      flags.first_line = first_line + first_flag_from_10(block.substr(0, taken));
    flags.digits += from_10_flags;
  }
  return taken;
}

bool write_general_polygon_line(std::string_view line, count_t vert_total, count_t norm_total,
                                DigitFlags digits, Writer& out, bool& held, FlagForm& form) {
  return write_general_line(line, vert_total, norm_total, digits, out, held, form);
}

bool write_polygon_line(std::string_view line, count_t vert_total, count_t norm_total,
                        DigitFlags digits, Writer& out, bool& held, FlagForm& form,
                        const Kernels& table) {
  // Neither fast path takes a number that could be past the range.
  if constexpr (host_words) {
    if (write_plain_polygon_line(line, vert_total, norm_total, digits, out, form, table))
      return true;
  }
  if (write_usual_polygon_line(line, vert_total, norm_total, digits, out, form)) return true;
  return write_general_line(line, vert_total, norm_total, digits, out, held, form);
}

}  // namespace zum
