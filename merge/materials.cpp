#include "merge/materials.h"

#include "common/report.h"
#include "merge/polylist.h"
#include "merge/records.h"
#include "model/materials.h"

namespace zum {

namespace {

// Writes one input's material records rewritten, or, with no writer, reads past them.
struct MaterialWrite {
  const Offsets& at;
  Writer* out;

  void record(std::string_view line, const ModelReader&) {
    if (out == nullptr) return;
    rewrite_material(line, at.poly, at.tex, *out);
    out->put('\n');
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

bool plan_materials(ModelReader& mat_in, Run& run, Input& in) {
  std::string_view line;
  DeclaredCount count;
  if (!read_count_head(mat_in, line, count)) return false;
  in.nmat = count.value;
  if (count.held || sum_held(run.mat_total, in.nmat)) report_held(run, mat_in);
  return true;
}

void skip_materials(ModelReader& mat_in, const Input& in) {
  const Offsets none;
  MaterialWrite skip{none, nullptr};
  read_material_records(mat_in, in.nmat, skip);
}

bool write_material_file(Run& run, OutputPass& pass, Writer& mat_out) {
  write_counted_head(mat_out, "@MAT940801", "# Number of Items", run.mat_total, "# Materials");
  for (PlannedInput& in : run.inputs) {
    MaterialWrite write{in.at, &mat_out};
    read_records(pass, in.mat, [&](ModelReader& mat_in) {
      read_material_records(mat_in, in.counts.nmat, write);
    });
    if (mat_out.failed() || pass.stopped()) return false;
  }
  return true;
}

}  // namespace zum
