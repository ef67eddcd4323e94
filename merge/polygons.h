#pragma once
// The polygon file: counts line, vertex lines, normal lines, polygon lines.
#include "common/writer.h"
#include "merge/run.h"
#include "model/lines.h"

namespace zum {

// Reads the counts line into `in`; false when the file has none.
bool plan_polygons(ModelReader& ply_in, Run& run, Input& in);
// Reads the lines after the counts line as the write pass reads them, doing nothing with them.
void skip_polygons(ModelReader& ply_in, const Input& in);
// Writes the merged polygon file: the header with the totals, then every input's vertices,
// every input's normals and every input's polygons, each read from where it lies.
bool write_polygon_file(Run& run, OutputPass& pass, Writer& ply_out);

}  // namespace zum
