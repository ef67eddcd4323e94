#pragma once
// The kernels: the inner loops that depend on the processor, one table of them for each set of
// instructions (generic.cpp: plain C++, with the word-at-a-time tricks where the host allows
// them; sse2.cpp: 16-byte vectors; avx512.cpp: 64-byte vectors). Each kernel writes exactly what
// the general paths write; the table is chosen once, the first time one is asked for.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/writer.h"

namespace zum {

// Which of the 64 bytes at a place are digits, and which blanks: bit i for byte i.
struct ByteClasses {
  std::uint64_t digits, blanks;
};

// What the indices of plain polygon lines are shifted by, as the words that add_decimal adds
// (common/digits.h): offsets below 10^8. Their flags are read in hexadecimal or in decimal.
struct PlainShift {
  std::uint64_t vert, norm;
  bool hexadecimal_flags;
};

struct Kernels {
  const char* name;

  // The end of the run of at most `max_lines` whole lines from `p` that LineReader::next_run
  // hands out, the first of which begins with a byte that does not stop a run (a printable byte
  // other than "#" and "@"); `lines` gets how many lines. The run ends before a line that begins
  // with such a byte, before a line whose newline follows a carriage return, and before a line
  // not whole before `end`.
  const char* (*run_end)(const char* p, const char* end, long long max_lines, long long& lines);

  // The digits and blanks among the 64 bytes at `text`, all of which are readable.
  ByteClasses (*classify)(const char* text);

  // Rewrites the plain polygon lines at the start of `block` as the general rewrite does, and
  // returns how many bytes of the block they take; `lines` gets how many lines, and
  // `from_10_flags` how many of their flags are digits from 10 up. A plain line is nine numbers
  // of at most eight digits and blanks alone, a digit first, ended by a newline within the
  // block, none shifted past eight digits. Stops before the first other line (a line cut by the
  // block's end among them); takes none where the host lacks the word-at-a-time tricks.
  std::size_t (*write_plain_polygon_lines)(std::string_view block, const PlainShift& shift,
                                           Writer& out, long long& lines, long long& from_10_flags);

  // Writes at `to` the usual polygon list at the start of `line`, every number shifted by
  // `offset`: numbers of at most 18 digits whose sums fit 64 bits, each joined to the next by a
  // bare "-" or ",", the list ended by the end of the line or by a byte other than a separator.
  // Returns the end of what it wrote and sets `end_of_list` to the list's end in `line`; returns
  // null for any other list (white space before a separator, a separator not followed by a
  // digit, a longer number), which the general scan then writes. `to` has room for 11 bytes for
  // each byte of the line, and 24 more.
  char* (*shift_plain_list)(std::string_view line, std::int64_t offset, char* to,
                            std::size_t& end_of_list);
};

// The choice kernels() makes when ZUMCAT_KERNEL is `forced` (null: unset).
const Kernels& choose_kernels(const char* forced);

// choose_kernels with the environment's ZUMCAT_KERNEL.
const Kernels& kernels_of_environment();

// The table the tools run with: the one that the environment variable ZUMCAT_KERNEL names, where
// this processor runs it, else the best this processor runs. Chosen on the first call; inline,
// since the rewriters of the usual records ask for it line by line.
inline const Kernels& kernels() {
  static const Kernels& chosen = kernels_of_environment();
  return chosen;
}

// The kernels this processor runs, the best first; "generic" is always among them.
std::span<const Kernels* const> available_kernels();

// The kernel of that name, where this processor runs it; null otherwise.
const Kernels* kernels_named(std::string_view name);

}  // namespace zum
