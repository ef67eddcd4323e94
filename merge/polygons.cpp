#include "merge/polygons.h"

#include <string>

#include "common/report.h"
#include "merge/polygon_line.h"
#include "model/polygons.h"

namespace zum {

void merge_polygons(ModelReader& ply_in, Run& run, Input& in) {
  bool virgin = true;
  count_t vert_cnt = 0, norm_cnt = 0, poly_cnt = 0;
  std::string_view line;
  while (ply_in.next(line)) {
    if (virgin) {
      read_polygon_counts(line, in.nvert, in.nnorm, in.npoly);
      virgin = false;
    } else if (vert_cnt < in.nvert) {
      run.vert_tmp.out().line(line);
      ++vert_cnt;
    } else if (norm_cnt < in.nnorm) {
      run.norm_tmp.out().line(line);
      ++norm_cnt;
    } else if (poly_cnt < in.npoly) {
      if (!write_polygon_line(line, run.vert_total, run.norm_total, run.poly_tmp.out())) {
        report({ply_in.name(), ":", std::to_string(ply_in.line_number()),
                ": polygon line does not hold nine integers; the missing ones are written as 0"});
      }
      ++poly_cnt;
    } else {
      break;  // data lines after the last declared polygon are not read
    }
  }
}

bool write_polygon_file(Run& run, Writer& ply_out) {
  ply_out.line("@PLY940102");
  ply_out.line("# Number of Items");
  write_int(ply_out, run.vert_total);
  ply_out.put(' ');
  write_int(ply_out, run.norm_total);
  ply_out.put(' ');
  write_int(ply_out, run.poly_total);
  ply_out.put('\n');
  ply_out.line("# Vertex");
  if (!run.vert_tmp.copy_to(ply_out)) return false;
  ply_out.line("# Normal");
  if (!run.norm_tmp.copy_to(ply_out)) return false;
  ply_out.line("# Polygon");
  return run.poly_tmp.copy_to(ply_out);
}

}  // namespace zum
