// The 64-byte kernel: AVX-512 (F, BW, VL, DQ, CD, VBMI and VBMI2, with BMI, BMI2 and POPCNT). Its
// functions are built for that target alone (ZUM_AVX512_TARGET), so that the program runs on any
// x86-64 processor and takes this table only where the processor has them.
#include "common/kernels/parts.h"

#if defined(ZUM_KERNEL_AVX512)
#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && !defined(__clang__)
// GCC's AVX-512 headers make their unset vectors by initialising them with themselves, and then
// warn about it where the intrinsics are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace zum::kernel {

namespace {

// The run masks in one 64-byte step.
struct WideRunMasks {
  ZUM_AVX512_TARGET RunMasks operator()(const char* text) const {
    const __m512i x = _mm512_loadu_si512(text);
    const __mmask64 stops = _mm512_cmple_epu8_mask(x, _mm512_set1_epi8(' ')) |
                            _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('#')) |
                            _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('@'));
    return {_cvtmask64_u64(_mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\n'))),
            _cvtmask64_u64(stops)};
  }
};

ZUM_AVX512_TARGET
const char* run_end(const char* p, const char* end, long long max_lines, long long& n) {
  return run_end_by_masks(p, end, max_lines, n, WideRunMasks{});
}

// The byte classes in one 64-byte step.
struct WideClasses {
  ZUM_AVX512_TARGET ByteClasses operator()(const char* text) const {
    const __m512i bytes = _mm512_loadu_si512(text);
    return {_cvtmask64_u64(_mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')),
                                                  _mm512_set1_epi8(10))),
            _cvtmask64_u64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' ')))};
  }
};

ZUM_AVX512_TARGET ByteClasses classify(const char* text) { return WideClasses{}(text); }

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

// write_plain_fields with 64-byte vectors: the eight indices of a line are gathered into the
// eight 64-bit lanes of one vector, right-aligned as the words of write_plain_fields, and
// added, carried and measured there all at once.
template <bool hexadecimal>
struct WideLine {
  const PlainShift& shift;

  ZUM_AVX512_TARGET char* operator()(const char* text, std::uint64_t digits,
                                     long long& from_10_flags, char* q) const {
    const std::uint64_t ends = digits & ~(digits >> 1);
    if (std::popcount(ends) < 9) return nullptr;
    std::uint64_t long_runs = digits & (digits >> 1);  // where two digits begin, then four, eight
    long_runs &= long_runs >> 2;
    long_runs &= long_runs >> 4;
    if ((long_runs & (digits >> 8)) != 0) return nullptr;  // a number of nine digits or more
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
    // add_decimal, lane by lane: four lanes of vertex indices, four of normal indices.
    const __m512i offset =
        _mm512_inserti64x4(_mm512_set1_epi64(static_cast<long long>(shift.vert)),
                           _mm256_set1_epi64x(static_cast<long long>(shift.norm)), 1);
    const __m512i sum = _mm512_add_epi64(a, offset);
    if (_mm512_cmplt_epu64_mask(sum, a) != 0) return nullptr;  // nine digits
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
    // The flag, which begins the line: of one digit, the same in decimal and in hexadecimal (most
    // lines' flag); else of two to eight.
    if ((digits & 2) == 0) {
      *q++ = text[0];
    } else {
      std::uint64_t flag;
      leading_digits(text, flag);
      from_10_flags += digits_from_10(flag);
      q = put_hex(q, static_cast<std::int64_t>(flag_value(flag, hexadecimal)));
    }
    for (int k = 0; k < 8; ++k) {
      *q = ' ';
      std::memcpy(q + 1, numbers + 8 * k, 8);
      q += 1 + ((widths >> (8 * k)) & 0xFF);
    }
    *q++ = '\n';
    return q;
  }
};

// The loop of Kernels::write_plain_polygon_lines with 64-byte vectors.
template <bool hexadecimal>
ZUM_AVX512_TARGET std::size_t write_plain_lines(std::string_view block, const PlainShift& shift,
                                                Writer& out, long long& lines,
                                                long long& from_10_flags) {
  return plain_lines(block, out, lines, from_10_flags, WideClasses{}, WideLine<hexadecimal>{shift});
}

std::size_t write_plain_polygon_lines(std::string_view block, const PlainShift& shift, Writer& out,
                                      long long& lines, long long& from_10_flags) {
  if (shift.hexadecimal_flags)
    return write_plain_lines<true>(block, shift, out, lines, from_10_flags);
  return write_plain_lines<false>(block, shift, out, lines, from_10_flags);
}

// The bytes of a polygon list in one 64-byte step. Near the line's end the step is loaded under
// a mask, which reads no byte past the end and makes those bytes zeros, and looked at in a copy
// with eight readable bytes after it.
class WideListStep {
 public:
  ZUM_AVX512_TARGET ListStep operator()(const char* p, const char* end) {
    const auto left = static_cast<std::uint64_t>(end - p);
    const char* text = p;
    __m512i bytes;
    if (left >= 64 + 8) {
      bytes = _mm512_loadu_si512(p);
    } else {
      bytes = _mm512_maskz_loadu_epi8(_bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(left)), p);
      _mm512_store_si512(copy_, bytes);
      text = copy_;
    }
    const __mmask64 digits =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
    const __mmask64 separators = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-')) |
                                 _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(','));
    return {text, _cvtmask64_u64(digits), _cvtmask64_u64(separators)};
  }

 private:
  alignas(64) char copy_[64 + 8] = {};
};

ZUM_AVX512_TARGET
char* shift_list(std::string_view line, std::int64_t offset, char* to, std::size_t& end_of_list) {
  WideListStep step;
  return shift_list_by_masks(line, offset, to, end_of_list, step);
}

}  // namespace

const Kernels avx512 = {"avx512", run_end, classify, write_plain_polygon_lines, shift_list};

}  // namespace zum::kernel

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
