// The 16-byte kernel: SSE2, which every x86-64 processor has.
#include "common/kernels/parts.h"

#if defined(ZUM_KERNEL_SSE2)
#include <emmintrin.h>

#include <cstdint>

namespace zum::kernel {

namespace {

// Builds the 64-bit masks from four unaligned 16-byte loads: the movemask of load w lands at bits
// 16w to 16w+15.
inline RunMasks run_masks(const char* text) {
  std::uint64_t newlines = 0, stops = 0;
  const __m128i blank = _mm_set1_epi8(' ');
  for (int w = 0; w < 4; ++w) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * w));
    // SSE2 has no unsigned byte compare, so a byte is up to ' ' where min(x, ' ') equals x. A tab
    // (0x09) keeps itself and is marked; 0x80 gives ' ' and is not.
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, blank), x);  // up to ' '
    const __m128i stop = _mm_or_si128(low, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('#')),
                                                        _mm_cmpeq_epi8(x, _mm_set1_epi8('@'))));
    const __m128i nl = _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'));
    newlines |= static_cast<std::uint64_t>(_mm_movemask_epi8(nl) & 0xFFFF) << (16 * w);
    stops |= static_cast<std::uint64_t>(_mm_movemask_epi8(stop) & 0xFFFF) << (16 * w);
  }
  return {newlines, stops};
}

// Hands run_masks to the shared 64-byte loop, which inlines it.
const char* run_end(const char* p, const char* end, long long max_lines, long long& n) {
  return run_end_by_masks(p, end, max_lines, n, run_masks);
}

// Sixteen bytes a step: bytes from '0' to '9' (bytes from 128 up compare as negative).
inline ByteClasses classify_inline(const char* text) {
  std::uint64_t digits = 0, blanks = 0;
  for (int w = 0; w < 4; ++w) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * w));
    // Signed compares: the byte must exceed '0'-1 and be below '9'+1. For example, 0xB5 reads as
    // -75 and fails the first test.
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
    const __m128i blank = _mm_cmpeq_epi8(x, _mm_set1_epi8(' '));
    digits |= static_cast<std::uint64_t>(_mm_movemask_epi8(digit) & 0xFFFF) << (16 * w);
    blanks |= static_cast<std::uint64_t>(_mm_movemask_epi8(blank) & 0xFFFF) << (16 * w);
  }
  return {digits, blanks};
}

ByteClasses classify(const char* text) { return classify_inline(text); }

std::size_t write_plain_polygon_lines(std::string_view block, const PlainShift& shift, Writer& out,
                                      long long& lines, long long& from_10_flags) {
  // The flag base is fixed per call as a template argument, so the loop over lines does not test
  // it line by line.
  if (shift.hexadecimal_flags)
    return plain_lines_by_words<true>(block, shift, out, lines, from_10_flags, classify_inline);
  return plain_lines_by_words<false>(block, shift, out, lines, from_10_flags, classify_inline);
}

// The bytes of a polygon list in four 16-byte steps, near the line's end in a copy padded with
// zeros.
class ListStep16 {
 public:
  // The returned text may point into window_, which the next call overwrites, so each step's masks
  // are used before the following step.
  ListStep operator()(const char* p, const char* end) {
    const char* const text = window_.at(p, end);
    std::uint64_t digits = 0, separators = 0;
    for (int w = 0; w < 4; ++w) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * w));
      const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)),
                                          _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
      const __m128i separator = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('-')),
                                             _mm_cmpeq_epi8(x, _mm_set1_epi8(',')));
      digits |= static_cast<std::uint64_t>(_mm_movemask_epi8(digit) & 0xFFFF) << (16 * w);
      separators |= static_cast<std::uint64_t>(_mm_movemask_epi8(separator) & 0xFFFF) << (16 * w);
    }
    return {text, digits, separators};
  }

 private:
  Bytes64 window_;
};

// The step object, with its window, lives for the whole call and is passed by reference, so every
// ListStep's text stays readable while its numbers are written.
char* shift_list(std::string_view line, std::int64_t offset, char* to, std::size_t& end_of_list) {
  ListStep16 step;
  return shift_list_by_masks(line, offset, to, end_of_list, step);
}

}  // namespace

// In the order of the Kernels fields: name, run_end, classify, write_plain_polygon_lines,
// shift_plain_list.
const Kernels sse2 = {"sse2", run_end, classify, write_plain_polygon_lines, shift_list};

}  // namespace zum::kernel
#endif
