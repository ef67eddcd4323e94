#pragma once
// The polygon file: counts line, vertex lines, normal lines, polygon lines.
#include "common/writer.h"
#include "merge/run.h"
#include "model/lines.h"

namespace zum {

// Appends one input's vertices, normals and polygons to the scratch files.
void merge_polygons(ModelReader& ply_in, Run& run, Input& in);
// Writes the merged polygon file: header with the totals, then the three scratch files.
bool write_polygon_file(Run& run, Writer& ply_out);

}  // namespace zum
