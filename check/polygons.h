#pragma once
// Checking a polygon file: its counts line against the lines present, and every polygon line.
#include "check/problems.h"
#include "model/lines.h"
#include "model/numbers.h"

namespace zum {

struct PolygonFileCounts {
  bool read = false;                        // the file was read to its end
  count_t nvert = 0, nnorm = 0, npoly = 0;  // as declared, as the merge takes them
};

PolygonFileCounts check_polygon_file(ModelReader& ply_in, Problems& problems);

}  // namespace zum
