// The generic kernel: plain C++ that every processor runs. Where the host loads eight bytes into
// a word with the first in its lowest byte (host_words), it looks at eight bytes at once;
// elsewhere at one byte at a time, and it takes no plain polygon line.
#include <cstdint>
#include <cstring>

#include "common/kernels/parts.h"

namespace zum::kernel {

namespace {

// Line by line.
const char* run_end_by_lines(const char* p, const char* end, long long max_lines, long long& n) {
  n = 0;
  while (n < max_lines && p < end) {
    if (stops_a_run(*p)) break;
    const char* nl =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    // The line holds its first byte, so the byte before its newline is its own.
    if (nl == nullptr || nl[-1] == '\r') break;
    p = nl + 1;
    ++n;
  }
  return p;
}

// Eight bytes a step, in words.
inline ByteClasses classify_words(const char* text) {
  std::uint64_t digits = 0, blanks = 0;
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
  return {digits, blanks};
}

// Byte by byte where words hold their bytes in another order.
ByteClasses classify(const char* text) {
  if constexpr (host_words) {
    return classify_words(text);
  } else {
    std::uint64_t digits = 0, blanks = 0;
    for (int i = 0; i < 64; ++i) {
      digits |= std::uint64_t{is_digit(text[i])} << i;
      blanks |= std::uint64_t{text[i] == ' '} << i;
    }
    return {digits, blanks};
  }
}

std::size_t write_plain_polygon_lines(std::string_view block, const PlainShift& shift, Writer& out,
                                      long long& lines, long long& from_10_flags) {
  lines = 0;
  from_10_flags = 0;
  if constexpr (!host_words) {
    return 0;
  } else if (shift.hexadecimal_flags) {
    return plain_lines_by_words<true>(block, shift, out, lines, from_10_flags, classify_words);
  } else {
    return plain_lines_by_words<false>(block, shift, out, lines, from_10_flags, classify_words);
  }
}

}  // namespace

char* shift_plain_list(std::string_view line, std::int64_t offset, char* to,
                       std::size_t& end_of_list) {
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
      std::int64_t sum;
      if (p - start > 18 || __builtin_add_overflow(static_cast<std::int64_t>(value), offset, &sum))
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

const Kernels generic = {"generic", run_end_by_lines, classify, write_plain_polygon_lines,
                         shift_plain_list};

}  // namespace zum::kernel
