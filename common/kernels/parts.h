#pragma once
// What the kernels share: the loops over 64-byte steps that each kernel fills with its own byte
// classes, the rewrite of one plain polygon line's numbers, and the tables themselves. Only the
// kernels include it, and the polygon rewrite (merge/polygon_line.cpp) for its one-line path.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/digits.h"
#include "common/host.h"
#include "common/kernels/kernels.h"
#include "common/writer.h"

// The vector kernels that this build holds: none in a portable build, and the 64-byte one beside
// the 16-byte one where the compiler can build it for a target of its own (ZUM_AVX512_TARGET),
// which runs only where the processor has it (processor_has_avx512, common/system.h).
#if defined(__SSE2__) && !defined(ZUMCAT_PORTABLE)
#define ZUM_KERNEL_SSE2 1
#endif
#if defined(ZUM_KERNEL_SSE2) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZUM_KERNEL_AVX512 1
#define ZUM_AVX512_TARGET                                                          \
  __attribute__((                                                                  \
      target("avx512f,avx512bw,avx512vl,avx512dq,avx512cd,avx512vbmi,avx512vbmi2," \
             "bmi,bmi2,popcnt")))
#endif

namespace zum::kernel {

extern const Kernels generic;
#if defined(ZUM_KERNEL_SSE2)
extern const Kernels sse2;
#endif
#if defined(ZUM_KERNEL_AVX512)
extern const Kernels avx512;
#endif

// Kernels::shift_plain_list number by number (generic.cpp): the generic table's, and the vector
// tables' for short lines and for the lists their masks do not take.
char* shift_plain_list(std::string_view line, std::int64_t offset, char* to,
                       std::size_t& end_of_list);

// --- Runs of lines ---------------------------------------------------------------------------

// A line that begins with one of these is not passed unchanged by a model's line rule.
inline bool stops_a_run(char c) {
  const auto first = static_cast<unsigned char>(c);
  return first <= ' ' || first == '#' || first == '@';
}

// Bit i set where byte i of the 64 at a place is a newline, and where it stops a run.
struct RunMasks {
  std::uint64_t newlines, stops;
};

// The first of the newlines marked in `candidates`, bits of the 64 bytes at `step`, that follows a
// carriage return, as a mask; 0 when none does. Bit 0 stands for a newline at `step` itself, whose
// byte before lies in the step before.
[[gnu::cold]] inline std::uint64_t newline_after_carriage_return(const char* step,
                                                                 std::uint64_t candidates) {
  for (; candidates != 0; candidates &= candidates - 1) {
    const int at = std::countr_zero(candidates);
    if (step[at - 1] == '\r') return std::uint64_t{1} << at;
  }
  return 0;
}

// Kernels::run_end, 64 bytes a step: the lines of a step are its newlines, each line's first byte
// the byte after a newline. The last bytes are looked at in a copy padded with zeros (Bytes64),
// which stop a run. `masks(text)` gives the RunMasks of the 64 bytes at `text`.
// A newline after a carriage return cuts the run before its line. A carriage return is a byte
// that stops a run, so only a newline after such a byte is looked at, byte by byte: in most
// models none is (a blank at the end of a line is the usual other one).
template <class Masks>
[[gnu::always_inline]] inline const char* run_end_by_masks(const char* p, const char* end,
                                                           long long max_lines, long long& n,
                                                           Masks masks) {
  n = 0;
  const char* last = p;            // after the last newline of the run so far
  std::uint64_t carried = 0;       // a line begins at the step's first byte
  std::uint64_t carried_stop = 0;  // the byte before the step's first stops a run
  Bytes64 window;
  for (const char* step = p; step < end; step += 64) {
    const auto left = static_cast<std::size_t>(end - step);
    const RunMasks m = masks(window.at(step, end));
    // The first bytes of lines that stop the run, and the first newline after a carriage
    // return. The byte before each newline is in the buffer: the run's first byte is none.
    std::uint64_t stopped = ((m.newlines << 1) | carried) & m.stops;
    if (const std::uint64_t after_stop = ((m.stops << 1) | carried_stop) & m.newlines) [[unlikely]]
      stopped |= newline_after_carriage_return(step, after_stop);
    // The lines that end before the first line that stops the run.
    const std::uint64_t ends = stopped != 0 ? m.newlines & (stopped - 1) & ~stopped : m.newlines;
    // Counted at once, unless the count ends among them: then one by one, to find its end.
    if (const int here = std::popcount(ends); max_lines - n > here) [[likely]] {
      n += here;
    } else {
      for (std::uint64_t left_to_count = ends;; left_to_count &= left_to_count - 1) {
        if (++n == max_lines) return step + std::countr_zero(left_to_count) + 1;
      }
    }
    if (ends != 0) last = step + (63 - std::countl_zero(ends)) + 1;
    if (stopped != 0 || left <= 64) break;
    carried = m.newlines >> 63;
    carried_stop = m.stops >> 63;
  }
  return last;
}

// --- Plain polygon lines ---------------------------------------------------------------------

// The shift of plain polygon lines for these totals; false when an offset is not below 10^8, and
// then no line is plain.
inline bool plain_shift(std::int64_t vert_total, std::int64_t norm_total, bool hexadecimal_flags,
                        PlainShift& shift) {
  if (vert_total < 0 || vert_total >= decimal_offset_limit || norm_total < 0 ||
      norm_total >= decimal_offset_limit)
    return false;
  shift = {decimal_addend(vert_total), decimal_addend(norm_total), hexadecimal_flags};
  return true;
}

// The numbers of a plain polygon line, one after the other: `text` holds the line, readable for
// eight bytes past any of its digits, and `digits` marks the line's digits alone. The words hold
// their bytes as loaded on a little-endian host: for host_words paths.
class PlainNumbers {
 public:
  PlainNumbers(const char* text, std::uint64_t digits)
      : text_(text), digits_(digits), starts_(digits & ~(digits << 1)) {}

  // The next number's digits as the values 0 to 9 of the high bytes of a word, zeros below
  // them; false past the last number, or for a number of more than eight digits.
  bool next(std::uint64_t& x) {
    if (starts_ == 0) return false;
    const int at = std::countr_zero(starts_);
    starts_ &= starts_ - 1;
    const std::uint64_t after = ~(digits_ >> at);
    if (after == 0) return false;  // 64 digits
    const int length = std::countr_zero(after);
    if (length > 8) return false;
    std::memcpy(&x, text_ + at, 8);
    x = (x ^ (byte_ones * '0')) << (8 * (8 - length));
    return true;
  }
  // The same numbers from the first again.
  PlainNumbers again() const { return PlainNumbers(text_, digits_); }

 private:
  const char* text_;
  std::uint64_t digits_;
  std::uint64_t starts_;
};

// The value of a flag of such digits, in hexadecimal or in decimal.
inline std::uint64_t flag_value(std::uint64_t x, bool hexadecimal) {
  return hexadecimal ? hex_digits_value(x) : digits_value(x);
}

// 1 when the first of the numbers is digits from 10 up.
[[gnu::cold, gnu::noinline]] inline long long flag_from_10(PlainNumbers numbers) {
  std::uint64_t x = 0;
  numbers.next(x);
  return digits_from_10(x);
}

// What write_plain_fields does with the flag of a line in a block: the flags from 10 up are
// counted at once, so that nothing of the flag waits for the line's end, and taken back from the
// rare line that goes to the general rules after all.
struct CountFlagsFrom10 {
  long long& from_10_flags;
  void take(std::uint64_t flag) { from_10_flags += digits_from_10(flag); }
  void take_back(PlainNumbers numbers) { from_10_flags -= flag_from_10(numbers); }
};

// The most bytes a plain polygon line is written in: a flag of up to 8 hexadecimal digits, eight
// blanks, eight numbers of up to 8 digits, a newline: 81 bytes; every number is stored as 8.
constexpr std::size_t plain_line_room = 96;

// Writes the plain polygon line whose numbers are `numbers`, shifted by `shift`, with its flag
// read in hexadecimal or not, at `q`, which has plain_line_room bytes; hands its flag's digits to
// flags.take(), and returns the end of what it wrote. Returns null, having written nothing, when
// it has fewer than nine numbers, one of more than eight digits, or a shifted index of nine
// digits (the carry out of the eighth), and then calls flags.take_back(numbers) if it took the
// flag.
template <class Flags>
[[gnu::always_inline]] inline char* write_plain_fields(PlainNumbers numbers,
                                                       const PlainShift& shift, bool hexadecimal,
                                                       char* q, Flags flags) {
  std::uint64_t x;
  if (!numbers.next(x)) return nullptr;
  flags.take(x);
  // A flag of one digit is that digit in decimal and in hexadecimal alike: most lines' flag.
  if (!digits_from_10(x))
    *q++ = static_cast<char>('0' + (x >> 56));
  else
    q = put_hex(q, static_cast<std::int64_t>(flag_value(x, hexadecimal)));
  for (int k = 1; k < 9; ++k) {
    std::uint64_t decimal;
    if (!numbers.next(x) ||
        !add_decimal(reverse_bytes(x), k <= 4 ? shift.vert : shift.norm, decimal)) {
      flags.take_back(numbers.again());
      return nullptr;
    }
    *q++ = ' ';
    q = put_decimal(q, decimal);
  }
  *q++ = '\n';
  return q;
}

// Kernels::write_plain_polygon_lines: the lines of a block, from the first, that `write_line`
// rewrites into `out`. The 64 bytes at each are classified by `classify`, the line must end among
// them, and write_line(text, digits, from_10_flags, q) writes the line at `text` whose digits
// `digits` marks at `q`, which has plain_line_room bytes, adding 1 to from_10_flags when its flag
// is digits from 10 up, and returns the end of what it wrote, or null to stop before the line.
// The place in the output buffer and the counts are kept here, out of memory that the bytes
// written might alias, and handed back once.
template <class Classify, class WriteLine>
[[gnu::always_inline]] inline std::size_t plain_lines(std::string_view block, Writer& out,
                                                      long long& lines, long long& from_10_flags,
                                                      Classify classify, WriteLine write_line) {
  const char* const begin = block.data();
  const char* const end = begin + block.size();
  const char* p = begin;
  // Such lines hold no letter, and their flags from 10 up are only counted here: most files
  // hold many.
  long long from_10 = 0;
  long long n_lines = 0;
  char* q = out.room(plain_line_room);
  char* room_end = out.room_end();
  // A line is looked at 64 bytes at a time and its numbers 8 bytes at a time, wherever they
  // lie; the zeros of a copy near the block's end are neither digits nor blanks.
  Bytes64 window;
  while (p < end) {
    const char* const text = window.at(p, end);
    const ByteClasses c = classify(text);
    const std::uint64_t other = ~(c.digits | c.blanks);
    if (other == 0 || (c.digits & 1) == 0) break;  // no end within 64 bytes, or a blank first
    const int n = std::countr_zero(other);
    if (text[n] != '\n') break;  // a sign, a tab, a letter: the general rules
    if (static_cast<std::size_t>(room_end - q) < plain_line_room) {
      out.advance(q);
      q = out.room(plain_line_room);
      room_end = out.room_end();
    }
    char* const written = write_line(text, c.digits & ((std::uint64_t{1} << n) - 1), from_10, q);
    if (written == nullptr) break;
    q = written;
    p += n + 1;
    ++n_lines;
  }
  out.advance(q);
  lines = n_lines;
  from_10_flags = from_10;
  return static_cast<std::size_t>(p - begin);
}

// plain_lines with the numbers of each line rewritten by write_plain_fields: the loop of the
// kernels that have no wider way to rewrite them.
template <bool hexadecimal, class Classify>
[[gnu::always_inline]] inline std::size_t plain_lines_by_words(std::string_view block,
                                                               const PlainShift& shift, Writer& out,
                                                               long long& lines,
                                                               long long& from_10_flags,
                                                               Classify classify) {
  return plain_lines(block, out, lines, from_10_flags, classify,
                     [&](const char* text, std::uint64_t digits, long long& from_10, char* q) {
                       return write_plain_fields(PlainNumbers(text, digits), shift, hexadecimal, q,
                                                 CountFlagsFrom10{from_10});
                     });
}

// --- Polygon lists ---------------------------------------------------------------------------

// Lines from this long have their lists shifted 64 bytes a step by shift_list_by_masks; shorter
// ones, such as material records with a list of one or two numbers, number by number, which is
// faster there (measured with bench/micro.cpp's rewrites and the merge).
constexpr std::size_t list_by_masks_from = 48;

// The 64 bytes of a list that a step looks at: `text`, readable for eight bytes past any of
// them, zeros past the line's end; its digits, and its separators ("-" and ",").
struct ListStep {
  const char* text;
  std::uint64_t digits, separators;
};

// Kernels::shift_plain_list, 64 bytes a step: where each number of a step begins and ends is
// read from its masks, so that no number waits for the scan of the one before, and each is added
// to the offset digit by digit (add_decimal). `step(p, end)` gives the ListStep of the bytes
// from `p` of a line ending at `end`. Lists with a number of nine digits or more, or a sum of
// nine, and offsets from 10^8 up go to shift_plain_list, which writes them from the start, as
// lines shorter than list_by_masks_from do. The words hold their bytes as loaded on a
// little-endian host: for host_words paths.
template <class Step>
[[gnu::always_inline]] inline char* shift_list_by_masks(std::string_view line, std::int64_t offset,
                                                        char* to, std::size_t& end_of_list,
                                                        Step& step) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  if (begin == end || !is_digit(*begin)) return nullptr;
  if (line.size() < list_by_masks_from || offset < 0 || offset >= decimal_offset_limit)
    return shift_plain_list(line, offset, to, end_of_list);
  const std::uint64_t addend = decimal_addend(offset);
  char* const first = to;
  const char* p = begin;  // the first digit of a number
  for (;;) {
    const ListStep s = step(p, end);
    // A separator joins two numbers when digits stand on both sides; the list is its digits
    // and such separators. The byte after the 64th is not looked at: a separator there joins
    // nothing yet.
    const std::uint64_t joining = s.separators & (s.digits << 1) & (s.digits >> 1);
    const std::uint64_t members = s.digits | joining;
    const int list_end = std::countr_zero(~members);
    // Where the step's numbers end: at the list's end when that is known, else at the last
    // separator that surely joins, the next step beginning after it.
    const bool ends_here = end - p <= 64 || list_end < 63;
    int scope = list_end;
    if (!ends_here) {
      const std::uint64_t sure = joining & (~std::uint64_t{0} >> 1);
      if (sure == 0) return shift_plain_list(line, offset, first, end_of_list);  // 63 digits
      scope = 63 - std::countl_zero(sure);
    }
    const std::uint64_t digits =
        s.digits & (scope == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << scope) - 1);
    // Each number is followed by its separator, but for the list's last.
    const int joined_below = ends_here ? scope : scope + 1;
    for (std::uint64_t starts = digits & ~(digits << 1); starts != 0; starts &= starts - 1) {
      const int at = std::countr_zero(starts);
      const int length = std::countr_zero(~(digits >> at));
      if (length > 8) return shift_plain_list(line, offset, first, end_of_list);
      std::uint64_t x, decimal;
      std::memcpy(&x, s.text + at, 8);
      x = (x ^ (byte_ones * '0')) << (8 * (8 - length));
      if (!add_decimal(reverse_bytes(x), addend, decimal))
        return shift_plain_list(line, offset, first, end_of_list);
      to = put_decimal(to, decimal);
      *to = s.text[at + length];
      to += at + length < joined_below;
    }
    if (!ends_here) {
      p += scope + 1;
      continue;
    }
    // After the list, as shift_plain_list: a separator joined to no number, or one after white
    // space, is for the general scan.
    const char* q = p + list_end;
    end_of_list = static_cast<std::size_t>(q - begin);
    if (q == end) return to;
    if (*q == '-' || *q == ',') return nullptr;
    while (q != end && is_space(*q)) ++q;
    if (q != end && (*q == '-' || *q == ',')) return nullptr;
    return to;
  }
}

}  // namespace zum::kernel
