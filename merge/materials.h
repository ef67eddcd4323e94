#pragma once
// The material file: a count line, then one record per line.
#include <string_view>

#include "common/writer.h"
#include "merge/run.h"
#include "model/lines.h"

namespace zum {

// The fields of a material record that follow its polygon list, as positions in the line:
// white space, the second number, white space, the single character, white space, the type
// letter and, for the textured types T, D and H, the lead-in, the texture index and the tail.
struct MaterialFields {
  static constexpr std::size_t none = std::string_view::npos;
  std::size_t type = none;  // the type letter; none when the record ends before it
  bool textured = false;
  std::size_t index_begin = 0, index_end = 0;  // the texture index's digits, maybe none
};

// Splits the record `line` whose polygon list ends at `list_end`, where the polygon-list
// scanner left it.
MaterialFields split_material(std::string_view line, std::size_t list_end);

// Writes one material record with its polygon list shifted by `poly_total` and, for the
// textured types T, D and H, its texture index shifted by `tex_total`. No newline is written.
void rewrite_material(std::string_view line, count_t poly_total, count_t tex_total, Writer& out);

void merge_materials(ModelReader& mat_in, Run& run, Input& in);
bool write_material_file(Run& run, Writer& mat_out);

}  // namespace zum
