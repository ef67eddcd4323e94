#pragma once
// The polygon file: counts line, vertex lines, normal lines, polygon lines.
#include <string_view>

#include "common/writer.h"
#include "merge/lines.h"
#include "merge/run.h"

namespace zum {

// Reads the counts line: up to three integers, the numbers of vertices, normals and polygons.
// Those the line doesn't give keep their values. Returns how many it gave; sets `held` when
// one was past the 64-bit range.
int read_polygon_counts(std::string_view line, count_t& nvert, count_t& nnorm, count_t& npoly,
                        bool& held);

// Reads the fields of a polygon line (flag, four vertex indices, four normal indices) from
// `pos`, as far as they go. The indices, and a flag of digits, are decimal. A flag that is a
// word of hexadecimal digits holding at least one letter a-f (either case), ended by white
// space, is hexadecimal, as the merge writes flags from 10 up: a 64-bit pattern, so that
// "ffffffffffffffff" is -1. Returns how many fields were read; `pos` ends after the last one.
// Sets `held` when a field was past the 64-bit range (a flag past 16 hexadecimal digits is
// held at all ones).
int read_polygon_fields(std::string_view line, std::size_t& pos, count_t (&field)[9], bool& held);

// Writes the polygon line `line` with its vertex and normal indices shifted and its flag in
// hexadecimal, ended by a newline. False when the line did not yield nine integers: the
// fields not read are written as 0. Sets `held` when a field was held at its limit; the shifted
// indices themselves are exact, however far past the range.
bool write_polygon_line(std::string_view line, count_t vert_total, count_t norm_total, Writer& out,
                        bool& held);

// Appends one input's vertices, normals and polygons to the scratch files.
void merge_polygons(ModelReader& ply_in, Run& run, Input& in);
// Writes the merged polygon file: header with the totals, then the three scratch files.
bool write_polygon_file(Run& run, Writer& ply_out);

}  // namespace zum
