#include "merge/polygon_line.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/host.h"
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

// Which of the 64 bytes at `text` are digits, and which blanks: bit i for byte i.
struct ByteClasses {
  std::uint64_t digits, blanks;
};

// Its words hold their bytes in little-endian order: it runs where host_words holds.
inline ByteClasses classify(const char* text) {
  std::uint64_t digits = 0, blanks = 0;
#if defined(ZUM_SSE2)
  // Sixteen bytes a step: bytes from '0' to '9' (bytes from 128 up compare as negative).
  for (int w = 0; w < 4; ++w) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * w));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
    const __m128i blank = _mm_cmpeq_epi8(x, _mm_set1_epi8(' '));
    digits |= static_cast<std::uint64_t>(_mm_movemask_epi8(digit) & 0xFFFF) << (16 * w);
    blanks |= static_cast<std::uint64_t>(_mm_movemask_epi8(blank) & 0xFFFF) << (16 * w);
  }
#else
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  // One top bit a byte, gathered into one bit a byte (bit i for byte i).
  auto gather = [](std::uint64_t top_bits) {
    return static_cast<std::uint64_t>((top_bits * 0x0002040810204081ULL) >> 56);
  };
  for (int w = 0; w < 8; ++w) {
    std::uint64_t x;
    std::memcpy(&x, text + 8 * w, 8);
    const std::uint64_t d = x ^ (byte_ones * '0');
    const std::uint64_t not_digit = (((d & ~highs) + byte_ones * (128 - 10)) | d) & highs;
    const std::uint64_t b = x ^ (byte_ones * ' ');
    const std::uint64_t not_blank = (((b & ~highs) + byte_ones * 127) | b) & highs;
    digits |= gather(not_digit ^ highs) << (8 * w);
    blanks |= gather(not_blank ^ highs) << (8 * w);
  }
#endif
  return {digits, blanks};
}

// The numbers of a usual polygon line, one after the other: `text` holds the line, readable for
// eight bytes past any of its digits, and `digits` marks the line's digits alone.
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

// The value of such digits.
inline count_t plain_value(std::uint64_t x) { return static_cast<count_t>(digits_value(x)); }

// The value of a flag of such digits, in the base `digits` says.
inline count_t flag_value(std::uint64_t x, DigitFlags digits) {
  return static_cast<count_t>(digits == DigitFlags::hexadecimal ? hex_digits_value(x)
                                                                : digits_value(x));
}

template <DigitFlags digits>
using Reading = std::integral_constant<DigitFlags, digits>;

// Calls f(reading) with `digits` as a constant, so that the loops of the fast paths do not
// look at it line by line.
template <class F>
inline auto with_reading(DigitFlags digits, F f) {
  return digits == DigitFlags::hexadecimal ? f(Reading<DigitFlags::hexadecimal>{})
                                           : f(Reading<DigitFlags::decimal>{});
}

// The offsets of a line's indices for add_decimal: both below 10^8.
struct DigitOffsets {
  std::uint64_t vert, norm;
};

inline bool digit_offsets(count_t vert_total, count_t norm_total, DigitOffsets& offsets) {
  if (vert_total < 0 || vert_total >= decimal_offset_limit || norm_total < 0 ||
      norm_total >= decimal_offset_limit)
    return false;
  offsets.vert = decimal_addend(vert_total);
  offsets.norm = decimal_addend(norm_total);
  return true;
}

// 1 when the first of the numbers is digits from 10 up.
[[gnu::cold, gnu::noinline]] long long flag_from_10(PlainNumbers numbers) {
  std::uint64_t x = 0;
  numbers.next(x);
  return digits_from_10(x);
}

// What write_plain_fields does with the flag of a line: in a block, the flags from 10 up are
// counted at once, so that nothing of the flag waits for the line's end, and taken back from
// the rare line that goes to the general rules after all.
struct CountFlagsFrom10 {
  long long& from_10_flags;
  void take(std::uint64_t flag) { from_10_flags += digits_from_10(flag); }
  void take_back(PlainNumbers numbers) { from_10_flags -= flag_from_10(numbers); }
};

// Alone, the line's flag form is set at once; a path that takes the line after all sets it
// again.
struct NoteFlagForm {
  FlagForm& form;
  void take(std::uint64_t flag) {
    form = digits_from_10(flag) ? FlagForm::digits : FlagForm::other;
  }
  void take_back(PlainNumbers) {}
};

// Writes the usual polygon line whose numbers are `numbers`, shifted by `offsets`, hands its
// flag's digits to flags.take(), and returns true; returns false, having written nothing, when
// it has fewer than nine numbers, one of more than eight digits, or a shifted index of nine
// digits (the carry out of the eighth), and then calls flags.take_back(numbers) if it took the
// flag.
template <class Flags>
inline bool write_plain_fields(PlainNumbers numbers, const DigitOffsets& offsets, DigitFlags digits,
                               Writer& out, Flags flags) {
  std::uint64_t x;
  if (!numbers.next(x)) return false;
  flags.take(x);
  // The flag of up to 8 hexadecimal digits, eight blanks, eight numbers of up to 8 digits, a
  // newline: 81 bytes, and every number is stored as 8.
  char* q = put_hex(out.room(96), flag_value(x, digits));
  for (int k = 1; k < 9; ++k) {
    std::uint64_t decimal;
    if (!numbers.next(x) ||
        !add_decimal(reverse_bytes(x), k <= 4 ? offsets.vert : offsets.norm, decimal)) {
      flags.take_back(numbers.again());
      return false;
    }
    *q++ = ' ';
    q = put_decimal(q, decimal);
  }
  *q++ = '\n';
  out.advance(q);
  return true;
}

// The usual polygon line, found by bit masks: at most 64 bytes of digits and blanks alone, its
// first nine numbers of at most eight digits. Returns false, having written nothing, for any
// other line. It runs where host_words holds.
bool write_plain_polygon_line(std::string_view line, count_t vert_total, count_t norm_total,
                              DigitFlags digits, Writer& out, FlagForm& form) {
  const std::size_t n = line.size();
  if (n > 64) return false;
  // A copy with room for an eight-byte read at any byte of the line; zeros are neither digits
  // nor blanks.
  alignas(16) char text[80] = {};
  std::memcpy(text, line.data(), n);
  const ByteClasses c = classify(text);
  const std::uint64_t all = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  if ((c.digits | c.blanks) != all) return false;  // a sign, a tab, a letter: the general rules
  PlainNumbers numbers(text, c.digits);
  DigitOffsets offsets;
  if (digit_offsets(vert_total, norm_total, offsets))
    return write_plain_fields(numbers, offsets, digits, out, NoteFlagForm{form});
  count_t field[9];
  for (int k = 0; k < 9; ++k) {
    std::uint64_t x;
    if (!numbers.next(x)) return false;
    if (k == 0) NoteFlagForm{form}.take(x);
    field[k] = k == 0 ? flag_value(x, digits) : plain_value(x);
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

// The lines of a block, from the first, that `write_line` rewrites: the 64 bytes at each are
// classified by `classify`, the line must end among them, and write_line(text, digits,
// from_10_flags) rewrites the line at `text` whose digits `digits` marks, adding 1 to
// from_10_flags when its flag is digits from 10 up, or returns false to stop before it. Their flags
// go to `flags`, the first line being line `first_line`.
template <class Classify, class WriteLine>
[[gnu::always_inline]] inline std::size_t plain_lines(std::string_view block, long long& lines,
                                                      FlagCensus& flags, long long first_line,
                                                      Classify classify, WriteLine write_line) {
  const char* const begin = block.data();
  const char* const end = begin + block.size();
  const char* p = begin;
  // Such lines hold no letter, and their flags from 10 up are only counted here: most files
  // hold many. The line of the first is looked for afterwards, once in a file.
  long long from_10_flags = 0;
  // A line is looked at 64 bytes at a time and its numbers 8 bytes at a time, wherever they
  // lie; the zeros of a copy near the block's end are neither digits nor blanks.
  Bytes64 window;
  while (p < end) {
    const char* const text = window.at(p, end);
    const ByteClasses c = classify(text);
    const std::uint64_t other = ~(c.digits | c.blanks);
    if (other == 0) break;  // no end within 64 bytes
    const int n = std::countr_zero(other);
    if (text[n] != '\n') break;  // a sign, a tab, a letter: the general rules
    if (!write_line(text, c.digits & ((std::uint64_t{1} << n) - 1), from_10_flags)) break;
    p += n + 1;
    ++lines;
  }
  if (from_10_flags != 0) {
    if (flags.digits == 0)
      flags.first_line = first_line + first_flag_from_10(block.substr(0, p - begin));
    flags.digits += from_10_flags;
  }
  return static_cast<std::size_t>(p - begin);
}

#if defined(ZUM_AVX512)
#if defined(__GNUC__) && !defined(__clang__)
// GCC's AVX-512 headers make their unset vectors by initialising them with themselves, and then
// warn about it where the intrinsics are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Byte tables of the 64-byte code: each byte's place, its lane, its place in the lane, and the
// byte that takes its place when the bytes of each lane are reversed.
struct WideTables {
  alignas(64) std::int8_t place[64];
  alignas(64) std::int8_t lane[64];
  alignas(64) std::int8_t place_in_lane[64];
  alignas(64) std::int8_t reversed[64];
};

constexpr WideTables make_wide_tables() {
  WideTables t{};
  for (int i = 0; i < 64; ++i) {
    t.place[i] = static_cast<std::int8_t>(i);
    t.lane[i] = static_cast<std::int8_t>(i / 8);
    t.place_in_lane[i] = static_cast<std::int8_t>(i % 8);
    t.reversed[i] = static_cast<std::int8_t>((i & ~7) % 16 + 7 - i % 8);
  }
  return t;
}

constexpr WideTables wide_tables = make_wide_tables();

// classify in one 64-byte step.
struct WideClasses {
  ZUM_AVX512_TARGET ByteClasses operator()(const char* text) const {
    const __m512i bytes = _mm512_loadu_si512(text);
    return {_cvtmask64_u64(_mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')),
                                                  _mm512_set1_epi8(10))),
            _cvtmask64_u64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' ')))};
  }
};

// write_plain_fields with 64-byte vectors: the eight indices of a line are gathered into the
// eight 64-bit lanes of one vector, right-aligned as the words of write_plain_fields, and
// added, carried and measured there all at once.
template <DigitFlags reading>
struct WideLine {
  const DigitOffsets& offsets;
  Writer& out;

  ZUM_AVX512_TARGET bool operator()(const char* text, std::uint64_t digits,
                                    long long& from_10_flags) const {
    const std::uint64_t ends = digits & ~(digits >> 1);
    if (std::popcount(ends) < 9) return false;
    std::uint64_t long_runs = digits & (digits >> 1);  // where two digits begin, then four, eight
    long_runs &= long_runs >> 2;
    long_runs &= long_runs >> 4;
    if ((long_runs & (digits >> 8)) != 0) return false;  // a number of nine digits or more
    // The flag, of at most eight digits.
    std::uint64_t flag;
    leading_digits(text + std::countr_zero(digits), flag);
    // Lane k holds the index whose last digit is the (k+1)th number's end: its byte j is the
    // byte j places before that end, kept while they are digits, so that its lowest byte is the
    // last digit. Places before the line's start wrap to its 64th byte, never a digit.
    const __m512i bytes = _mm512_loadu_si512(text);
    const __m512i zero_char = _mm512_set1_epi8('0');
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i index_ends =
        _mm512_maskz_compress_epi8(_blsr_u64(ends), _mm512_load_si512(wide_tables.place));
    const __m512i at =
        _mm512_sub_epi8(_mm512_permutexvar_epi8(_mm512_load_si512(wide_tables.lane), index_ends),
                        _mm512_load_si512(wide_tables.place_in_lane));
    const __m512i is_digit = _mm512_permutexvar_epi8(at, _mm512_movm_epi8(digits));
    const __m512i kept = _mm512_andnot_si512(_mm512_add_epi64(is_digit, one), is_digit);
    const __m512i a =
        _mm512_and_si512(_mm512_sub_epi8(_mm512_permutexvar_epi8(at, bytes), zero_char), kept);
    // add_decimal, lane by lane: four lanes of vertex indices, four of
    // normal indices.
    const __m512i offset =
        _mm512_inserti64x4(_mm512_set1_epi64(static_cast<long long>(offsets.vert)),
                           _mm256_set1_epi64x(static_cast<long long>(offsets.norm)), 1);
    const __m512i sum = _mm512_add_epi64(a, offset);
    if (_mm512_cmplt_epu64_mask(sum, a) != 0) return false;  // nine digits
    const __m512i carries = _mm512_srli_epi64(_mm512_ternarylogic_epi64(a, offset, sum, 0x96), 8);
    const __m512i decimal =
        _mm512_mask_sub_epi8(sum, _mm512_testn_epi8_mask(carries, _mm512_set1_epi8(1)), sum,
                             _mm512_set1_epi8(static_cast<char>(246)));
    // Its first digit not 0, from the top: 8 * (7 - top) bits to drop from the reversed lane.
    const __m512i zeros = _mm512_lzcnt_epi64(_mm512_or_si512(decimal, one));
    const __m512i drop = _mm512_slli_epi64(_mm512_srli_epi64(zeros, 3), 3);
    const __m512i digits_out = _mm512_add_epi8(
        _mm512_srlv_epi64(_mm512_shuffle_epi8(decimal, _mm512_load_si512(wide_tables.reversed)),
                          drop),
        zero_char);
    alignas(64) char numbers[64];
    _mm512_store_si512(numbers, digits_out);
    // How many digits each lane holds, a byte each.
    const std::uint64_t widths = static_cast<std::uint64_t>(_mm_cvtsi128_si64(
        _mm512_cvtepi64_epi8(_mm512_sub_epi64(_mm512_set1_epi64(8), _mm512_srli_epi64(zeros, 3)))));
    from_10_flags += digits_from_10(flag);
    char* q = put_hex(out.room(96), flag_value(flag, reading));
    for (int k = 0; k < 8; ++k) {
      *q = ' ';
      std::memcpy(q + 1, numbers + 8 * k, 8);
      q += 1 + ((widths >> (8 * k)) & 0xFF);
    }
    *q++ = '\n';
    out.advance(q);
    return true;
  }
};

// The loop of write_plain_polygon_lines with 64-byte vectors.
template <DigitFlags reading>
ZUM_AVX512_TARGET std::size_t write_plain_lines_avx512(std::string_view block,
                                                       const DigitOffsets& offsets, Writer& out,
                                                       long long& lines, FlagCensus& flags,
                                                       long long first_line) {
  return plain_lines(block, lines, flags, first_line, WideClasses{},
                     WideLine<reading>{offsets, out});
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

}  // namespace

std::size_t write_plain_polygon_lines(std::string_view block, count_t vert_total,
                                      count_t norm_total, DigitFlags digits, Writer& out,
                                      long long& lines, FlagCensus& flags, long long first_line,
                                      Vectors vectors) {
  lines = 0;
  DigitOffsets offsets;
  if (!host_words || !digit_offsets(vert_total, norm_total, offsets)) return 0;
  return with_reading(digits, [&](auto reading) {
#if defined(ZUM_AVX512)
    if (vectors == Vectors::best && avx512_available())
      return write_plain_lines_avx512<decltype(reading)::value>(block, offsets, out, lines, flags,
                                                                first_line);
#else
    (void)vectors;
#endif
    return plain_lines(block, lines, flags, first_line, classify,
                       [&](const char* text, std::uint64_t mask, long long& from_10_flags) {
                         return write_plain_fields(PlainNumbers(text, mask), offsets, reading, out,
                                                   CountFlagsFrom10{from_10_flags});
                       });
  });
}

bool write_general_polygon_line(std::string_view line, count_t vert_total, count_t norm_total,
                                DigitFlags digits, Writer& out, bool& held, FlagForm& form) {
  return write_general_line(line, vert_total, norm_total, digits, out, held, form);
}

bool write_polygon_line(std::string_view line, count_t vert_total, count_t norm_total,
                        DigitFlags digits, Writer& out, bool& held, FlagForm& form) {
  // Neither fast path takes a number that could be past the range.
  if constexpr (host_words) {
    if (write_plain_polygon_line(line, vert_total, norm_total, digits, out, form)) return true;
  }
  if (write_usual_polygon_line(line, vert_total, norm_total, digits, out, form)) return true;
  return write_general_line(line, vert_total, norm_total, digits, out, held, form);
}

}  // namespace zum
