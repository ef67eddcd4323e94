#include "merge/materials.h"

#include "merge/polylist.h"
#include "merge/report.h"

namespace zum {

namespace {

bool is_textured(char type) { return type == 'T' || type == 'D' || type == 'H'; }

}  // namespace

MaterialFields split_material(std::string_view line, std::size_t list_end) {
  MaterialFields f;
  std::size_t j = list_end;
  auto skip = [&](auto in_class) {
    while (j < line.size() && in_class(line[j])) ++j;
  };
  auto space = [](char c) { return is_space(c); };
  auto digit = [](char c) { return is_digit(c); };
  skip(space);
  skip(digit);  // the second number
  skip(space);
  if (j >= line.size()) return f;
  ++j;  // the single character
  skip(space);
  if (j >= line.size()) return f;
  f.type = j++;
  f.textured = is_textured(line[f.type]);
  if (f.textured) {
    skip([](char c) { return !is_digit(c); });  // lead-in
    f.index_begin = j;
    skip(digit);
    f.index_end = j;
  }
  return f;
}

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
  bool virgin = true;
  count_t mat_cnt = 0;
  std::string_view line;
  Writer& out = run.mat_tmp.out();
  while (mat_in.next(line)) {
    if (virgin) {
      bool held = false;
      in.nmat = leading_int(line, in.nmat, held);
      add_counts(run.mat_total, in.nmat, held);
      if (held) report_held(mat_in);
      virgin = false;
    } else if (mat_cnt < in.nmat) {
      rewrite_material(line, run.poly_total, run.tex_total, out);
      out.put('\n');
      ++run.mat_lines;
      ++mat_cnt;
    } else {
      break;  // records past the declared count are not read
    }
  }
}

bool write_material_file(Run& run, Writer& mat_out) {
  return write_counted_file(mat_out, "@MAT940801", "# Number of Items", run.mat_total,
                            "# Materials", run.mat_tmp);
}

}  // namespace zum
