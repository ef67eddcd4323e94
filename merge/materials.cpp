#include "merge/materials.h"

#include "merge/polylist.h"

namespace zum {

namespace {

// Moves `j` over the bytes of one class and writes them.
template <typename Class>
void copy_class(std::string_view line, std::size_t& j, Class in_class, Writer& out) {
  std::size_t start = j;
  while (j < line.size() && in_class(line[j])) ++j;
  out.write(line.substr(start, j - start));
}

bool is_textured(char type) { return type == 'T' || type == 'D' || type == 'H'; }

}  // namespace

void rewrite_material(std::string_view line, count_t poly_total, count_t tex_total, Writer& out) {
  std::size_t j = shift_polygon_list(line, poly_total, out);
  auto space = [](char c) { return is_space(c); };
  auto digit = [](char c) { return is_digit(c); };
  copy_class(line, j, space, out);
  copy_class(line, j, digit, out);  // the second number
  copy_class(line, j, space, out);
  // A record cut short before its single character or type letter keeps what it has.
  if (j >= line.size()) return;
  out.put(line[j++]);  // the single character
  copy_class(line, j, space, out);
  if (j >= line.size()) return;
  const char type = line[j++];
  out.put(type);
  if (is_textured(type)) {
    copy_class(
        line, j, [](char c) { return !is_digit(c); }, out);  // lead-in
    std::size_t start = j;
    while (j < line.size() && is_digit(line[j])) ++j;
    write_shifted(out, line.substr(start, j - start), tex_total);
  }
  out.write(line.substr(j));
}

void merge_materials(ModelReader& mat_in, Run& run, Input& in) {
  bool virgin = true;
  count_t mat_cnt = 0;
  std::string_view line;
  Writer& out = run.mat_tmp.out();
  while (mat_in.next(line)) {
    if (virgin) {
      in.nmat = leading_int(line, in.nmat);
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
  mat_out.line("@MAT940801");
  mat_out.line("# Number of Items");
  write_int(mat_out, run.mat_total);
  mat_out.put('\n');
  mat_out.line("# Materials");
  return run.mat_tmp.copy_to(mat_out);
}

}  // namespace zum
