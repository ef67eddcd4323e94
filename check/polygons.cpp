#include "check/polygons.h"

#include <string>

#include "check/text.h"
#include "merge/polygons.h"

namespace zum {

namespace {

// The four vertex or normal indices of a polygon against the size of their list.
void check_indices(const count_t* index, count_t size, const char* one, const char* many,
                   const ModelReader& in, Problems& problems) {
  for (int k = 0; k < 4; ++k) {
    if (index[k] >= 0 && index[k] < size) continue;
    problems.add(in, std::string(one) + " index " + std::to_string(index[k]) + " outside the " +
                         one + " list (" + counted(size, one, many) + ")");
  }
}

void check_polygon_line(std::string_view line, count_t nvert, count_t nnorm, const ModelReader& in,
                        Problems& problems) {
  count_t field[9] = {};
  std::size_t pos = 0;
  bool held = false;
  // The merge's own reading: a flag such as "c", written by an earlier merge, is hexadecimal.
  const int got = read_polygon_fields(line, pos, field, held);
  if (held) problems.add(in, past_range);
  if (got < 9) {
    problems.add(in, "polygon line does not hold nine integers");
    return;
  }
  if (!is_blank(line.substr(pos)))
    problems.add(in, "polygon line holds text after its nine integers");
  check_indices(field + 1, nvert, "vertex", "vertices", in, problems);
  check_indices(field + 5, nnorm, "normal", "normals", in, problems);
}

}  // namespace

PolygonFileCounts check_polygon_file(ModelReader& ply_in, Problems& problems) {
  PolygonFileCounts c;
  int counts_given = -1;  // -1 until the counts line is read
  long long counts_line = 0;
  count_t vert_cnt = 0, norm_cnt = 0, poly_cnt = 0;
  std::string_view line;
  // Data lines are vertices, normals and polygons by their position alone, as the merge reads
  // them; lines past the declared polygons are counted as polygons the file holds.
  while (ply_in.next(line)) {
    if (counts_given < 0) {
      bool held = false;
      counts_given = read_polygon_counts(line, c.nvert, c.nnorm, c.npoly, held);
      counts_line = ply_in.line_number();
      if (held) problems.add(ply_in, past_range);
      if (counts_given < 3)
        problems.add(ply_in,
                     "counts line does not hold three counts (vertices, normals, polygons)");
    } else if (vert_cnt < c.nvert) {
      ++vert_cnt;
    } else if (norm_cnt < c.nnorm) {
      ++norm_cnt;
    } else {
      if (poly_cnt < c.npoly) check_polygon_line(line, c.nvert, c.nnorm, ply_in, problems);
      poly_cnt = add_counts(poly_cnt, 1);
    }
  }
  if (ply_in.failed()) {
    problems.count_reported();
    return c;
  }
  c.read = true;
  if (counts_given < 0) {
    problems.add(ply_in, "no counts line");
    return c;
  }
  const struct {
    int given;  // the counts line gave this count
    count_t declared, held;
    const char *one, *many;
  } kinds[] = {{1, c.nvert, vert_cnt, "vertex", "vertices"},
               {2, c.nnorm, norm_cnt, "normal", "normals"},
               {3, c.npoly, poly_cnt, "polygon", "polygons"}};
  for (const auto& k : kinds) {
    if (counts_given < k.given || k.declared == k.held) continue;
    problems.add(ply_in.name(), counts_line,
                 "declares " + counted(k.declared, k.one, k.many) + ", but the file holds " +
                     std::to_string(k.held));
  }
  return c;
}

}  // namespace zum
