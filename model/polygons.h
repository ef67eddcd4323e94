#pragma once
// The polygon file: a counts line, then vertex lines, normal lines and polygon lines.
#include <cstddef>
#include <string_view>

#include "model/lines.h"
#include "model/numbers.h"

namespace zum {

// Reads the counts line: up to three integers, the numbers of vertices, normals and polygons.
// Those the line doesn't give keep their values. Returns how many it gave.
int read_polygon_counts(std::string_view line, count_t& nvert, count_t& nnorm, count_t& npoly);

// Reads the fields of a polygon line (flag, four vertex indices, four normal indices) as
// decimal integers, from `pos` into field[got] onwards, as far as they go. Returns how many
// fields hold a value now; `pos` ends after the last one read.
int read_polygon_fields(std::string_view line, std::size_t& pos, count_t (&field)[9], int got = 0);

// The declared counts, as the counts line gives them; those it doesn't give are 0.
struct PolygonCounts {
  count_t nvert = 0, nnorm = 0, npoly = 0;
  int given = 0;  // how many the counts line gave
};

// What read_polygon_file found.
struct PolygonFileLines {
  bool counts_read = false;  // the file had a counts line
  PolygonCounts counts;
  count_t vertices = 0, normals = 0, polygons = 0;  // never more than declared
  count_t past_end = 0;  // lines after the last declared polygon, as far as they were read
};

// Reads a polygon file. Its data lines are what their place makes them: the first is the
// counts line, the next nvert are vertices, the next nnorm normals, the next npoly polygon
// lines, and the rest lie past the end. Each goes to `visit` with `ply_in`, which tells the
// file's name and the line's number:
//   visit.count_line(line, counts, ply_in)
//   visit.vertex(line, ply_in), visit.normal(line, ply_in), visit.polygon(line, ply_in)
//   visit.past_end(line, ply_in), which returns Next::stop to leave the rest unread
template <typename Visitor>
PolygonFileLines read_polygon_file(ModelReader& ply_in, Visitor& visit) {
  bool virgin = true;
  PolygonCounts c;
  count_t vert_cnt = 0, norm_cnt = 0, poly_cnt = 0, past_cnt = 0;
  std::string_view line;
  while (ply_in.next(line)) {
    if (virgin) {
      c.given = read_polygon_counts(line, c.nvert, c.nnorm, c.npoly);
      virgin = false;
      visit.count_line(line, c, ply_in);
    } else if (vert_cnt < c.nvert) {
      ++vert_cnt;
      visit.vertex(line, ply_in);
    } else if (norm_cnt < c.nnorm) {
      ++norm_cnt;
      visit.normal(line, ply_in);
    } else if (poly_cnt < c.npoly) {
      ++poly_cnt;
      visit.polygon(line, ply_in);
    } else {
      ++past_cnt;
      if (visit.past_end(line, ply_in) == Next::stop) break;
    }
  }
  return {!virgin, c, vert_cnt, norm_cnt, poly_cnt, past_cnt};
}

}  // namespace zum
