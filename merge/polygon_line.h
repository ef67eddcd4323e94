#pragma once
// Polygon lines rewritten into the merged numbering: the general rewrite, which takes any line,
// and the fast paths for the usual lines, which must write exactly what it writes.
#include <string_view>

#include "common/writer.h"
#include "model/numbers.h"

namespace zum {

// Writes the polygon line `line` with its vertex and normal indices shifted and its flag in
// hexadecimal, ended by a newline. False when the line did not yield nine integers: the
// fields not read are written as 0. Sets `held` when a field was held at its limit; the shifted
// indices themselves are exact, however far past the range. Takes a fast path where one fits
// the line.
bool write_polygon_line(std::string_view line, count_t vert_total, count_t norm_total, Writer& out,
                        bool& held);

// write_polygon_line by the general rules alone: the fields read one by one as the C library's
// conversion reads them, every sum exact however wide. The fast paths are tested against it.
bool write_general_polygon_line(std::string_view line, count_t vert_total, count_t norm_total,
                                Writer& out, bool& held);

}  // namespace zum
