#pragma once
// The polygon file: a counts line, then vertex lines, normal lines and polygon lines.
#include <cstddef>
#include <string_view>

#include "model/numbers.h"

namespace zum {

// Reads the counts line: up to three integers, the numbers of vertices, normals and polygons.
// Those the line doesn't give keep their values. Returns how many it gave.
int read_polygon_counts(std::string_view line, count_t& nvert, count_t& nnorm, count_t& npoly);

// Reads the fields of a polygon line (flag, four vertex indices, four normal indices) as
// decimal integers, from `pos` into field[got] onwards, as far as they go. Returns how many
// fields hold a value now; `pos` ends after the last one read.
int read_polygon_fields(std::string_view line, std::size_t& pos, count_t (&field)[9], int got = 0);

}  // namespace zum
