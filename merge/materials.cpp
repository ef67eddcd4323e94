#include "merge/materials.h"

#include "common/report.h"
#include "merge/polylist.h"
#include "model/materials.h"

namespace zum {

namespace {

// Appends one input's material records, rewritten, to the material scratch file.
struct MaterialMerge {
  Run& run;
  Input& in;
  Writer& out;

  void count_line(std::string_view, const DeclaredCount& count, const ModelReader& mat_in) {
    in.nmat = count.value;
    if (count.held || sum_held(run.mat_total, in.nmat)) report_held(run, mat_in);
  }
  void record(std::string_view line, const ModelReader&) {
    rewrite_material(line, run.poly_total, run.tex_total, out);
    out.put('\n');
  }
  Next past_end(std::string_view, const ModelReader&) {
    return Next::stop;  // records past the declared count are not read
  }
};

}  // namespace

void rewrite_material(std::string_view line, count_t poly_total, count_t tex_total, Writer& out) {
  std::size_t j = shift_polygon_list(line, poly_total, out);
  const MaterialFields f = split_material(line, j);
  // Only the texture index changes after the polygon list; a record cut short keeps what it has.
  if (!f.textured) {
    out.write(line.substr(j));
    return;
  }
  out.write(line.substr(j, f.index_begin - j));
  write_shifted(out, line.substr(f.index_begin, f.index_end - f.index_begin), tex_total);
  out.write(line.substr(f.index_end));
}

void merge_materials(ModelReader& mat_in, Run& run, Input& in) {
  MaterialMerge merge{run, in, run.mat_tmp.out()};
  read_material_file(mat_in, merge);
}

bool write_material_file(Run& run, Writer& mat_out) {
  return write_counted_file(mat_out, "@MAT940801", "# Number of Items", run.mat_total,
                            "# Materials", run.mat_tmp);
}

}  // namespace zum
