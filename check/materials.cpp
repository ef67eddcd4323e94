#include "check/materials.h"

#include <string>

#include "check/polylist.h"
#include "merge/materials.h"

namespace zum {

namespace {

void check_material_record(std::string_view line, const ModelLists& lists, const ModelReader& in,
                           Problems& problems) {
  const PolygonListScan list = check_polygon_list(line, lists, in, problems);
  if (list.numbers == 0) problems.add(in, "material record does not begin with a polygon number");
  const MaterialFields f = split_material(line, list.end);
  if (f.type == MaterialFields::none) {
    problems.add(in, "material record ends before its type letter");
    return;
  }
  if (!f.textured) return;
  const std::string_view digits = line.substr(f.index_begin, f.index_end - f.index_begin);
  if (digits.empty()) {
    // The merge would append an index of its own.
    problems.add(in, "textured material record has no texture index");
    return;
  }
  std::size_t pos = 0;
  count_t index = 0;
  read_int(digits, pos, index);
  if (index >= lists.ntex) {
    problems.add(in, "texture index " + std::string(digits) + " outside the texture list (" +
                         counted(lists.ntex, "texture", "textures") + ")");
  }
}

}  // namespace

void check_material_file(ModelReader& mat_in, const ModelLists& lists, Problems& problems) {
  CountLine count;
  count_t records = 0;  // data lines after the count line, the ones the merge ignores included
  std::string_view line;
  while (mat_in.next(line)) {
    if (!count.seen) {
      count.take(line, mat_in, problems);
    } else {
      if (records < count.value) check_material_record(line, lists, mat_in, problems);
      records = add_counts(records, 1);
    }
  }
  if (mat_in.failed())
    problems.count_reported();
  else
    count.check_end(records, "material", "materials", mat_in, problems);
}

}  // namespace zum
