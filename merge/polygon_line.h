#pragma once
// Polygon lines rewritten into the merged numbering: the general rewrite, which takes any line,
// and the fast paths for the usual lines, which must write exactly what it writes.
#include <cstddef>
#include <string_view>

#include "common/kernels/kernels.h"
#include "common/writer.h"
#include "model/numbers.h"
#include "model/polygons.h"

namespace zum {

// Writes the polygon line `line` with its vertex and normal indices shifted and its flag in
// hexadecimal, ended by a newline; a flag of digits alone is read in the base `digits` says.
// False when the line did not yield nine integers: the fields not read are written as 0. Sets
// `held` when a field was held at its limit; the shifted indices themselves are exact, however
// far past the range. `form` gets the form of the line's flag. Takes a fast path where one fits
// the line, with the kernel `table`.
bool write_polygon_line(std::string_view line, count_t vert_total, count_t norm_total,
                        DigitFlags digits, Writer& out, bool& held, FlagForm& form,
                        const Kernels& table = kernels());

// write_polygon_line by the general rules alone: the fields read one by one as the C library's
// conversion reads them, every sum exact however wide. The fast paths are tested against it.
bool write_general_polygon_line(std::string_view line, count_t vert_total, count_t norm_total,
                                DigitFlags digits, Writer& out, bool& held, FlagForm& form);

// Rewrites the usual polygon lines at the start of `block` (the plain lines of
// Kernels::write_plain_polygon_lines) as write_polygon_line does, and returns how many bytes of
// the block they take; `lines` gets how many lines. Stops before the first line it does not
// take, and before a line the block's end cuts. The flags of the lines go to
// `flags`, the block's first line being line `first_line`. The kernel `table` rewrites them.
std::size_t write_plain_polygon_lines(std::string_view block, count_t vert_total,
                                      count_t norm_total, DigitFlags digits, Writer& out,
                                      long long& lines, FlagCensus& flags, long long first_line,
                                      const Kernels& table = kernels());

// Rewrites every line of `block`, whole lines each ended by a newline, as write_polygon_line
// does: the usual ones in one loop, the others one by one. The flags of the lines go to
// `flags`, the block's first line being line `first_line`. For each line that did not yield
// nine integers, or held a number at its limit, calls tell(index, nine, held), `index` counting
// the block's lines from 0. The fast paths take the kernel `table`.
template <class Tell>
void write_polygon_lines(std::string_view block, count_t vert_total, count_t norm_total,
                         DigitFlags digits, Writer& out, FlagCensus& flags, long long first_line,
                         Tell tell, const Kernels& table = kernels()) {
  long long index = 0;
  for (;;) {
    long long lines = 0;
    block.remove_prefix(write_plain_polygon_lines(block, vert_total, norm_total, digits, out, lines,
                                                  flags, first_line + index, table));
    index += lines;
    if (block.empty()) return;
    const std::size_t nl = block.find('\n');
    bool held = false;
    FlagForm form;
    const bool nine = write_polygon_line(block.substr(0, nl), vert_total, norm_total, digits, out,
                                         held, form, table);
    flags.take(form, first_line + index);
    if (!nine || held) tell(index, nine, held);
    ++index;
    block.remove_prefix(nl + 1);
  }
}

}  // namespace zum
