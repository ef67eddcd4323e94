#pragma once
// The polygon file: counts line, vertex lines, normal lines, polygon lines.
#include <string_view>

#include "common/writer.h"
#include "model/lines.h"
#include "merge/run.h"

namespace zum {

// Reads the counts line: up to three integers, the numbers of vertices, normals and polygons.
// Those the line doesn't give keep their values. Returns how many it gave.
int read_polygon_counts(std::string_view line, count_t& nvert, count_t& nnorm, count_t& npoly);

// Reads the fields of a polygon line (flag, four vertex indices, four normal indices) as
// decimal integers, from `pos` into field[got] onwards, as far as they go. Returns how many
// fields hold a value now; `pos` ends after the last one read.
int read_polygon_fields(std::string_view line, std::size_t& pos, count_t (&field)[9], int got = 0);

// Writes the polygon line `line` with its vertex and normal indices shifted and its flag in
// hexadecimal, ended by a newline. False when the line did not yield nine integers: the
// fields not read are written as 0.
bool write_polygon_line(std::string_view line, count_t vert_total, count_t norm_total, Writer& out);

// Appends one input's vertices, normals and polygons to the scratch files.
void merge_polygons(ModelReader& ply_in, Run& run, Input& in);
// Writes the merged polygon file: header with the totals, then the three scratch files.
bool write_polygon_file(Run& run, Writer& ply_out);

}  // namespace zum
