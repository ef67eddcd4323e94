/*
 * Checks a material file. read_material_file drives MaterialCheck: count_line keeps the declared
 * count, record checks each record the merge takes, and past_end keeps the reader going past the
 * declared records. Once the file is read, either the read failure is reported and counted, or the
 * declared count is compared with every data line after the count line.
 */
#include "check/materials.h"

#include <string>

#include "check/polylist.h"
#include "common/report.h"
#include "model/materials.h"

namespace zum {

namespace {

// Checks the polygon list first; split_material then starts at the list's end. Only a textured
// record's index is checked: with NTEX=3, index "3" gives "texture index 3 outside the texture
// list (3 textures)".
void check_material_record(std::string_view line, const ModelLists& lists, const ModelReader& in,
                           Problems& problems) {
  const PolygonListScan list = check_polygon_list(line, lists, in, problems);
  // The record is still split and checked after this, so a bad start does not hide a bad texture
  // index.
  if (list.numbers == 0) problems.add(in, "material record does not begin with a polygon number");
  const MaterialFields f = split_material(line, list.end);
  if (f.type == MaterialFields::none) {
    problems.add(in, "material record ends before its type letter");
    return;
  }
  // An untextured record has no index to check.
  if (!f.textured) return;
  const std::string_view digits = line.substr(f.index_begin, f.index_end - f.index_begin);
  if (digits.empty()) {
    // The merge would append an index of its own.
    problems.add(in, "textured material record has no texture index");
    return;
  }
  if (leading_int(digits, 0) >= lists.ntex) {
    problems.add(in, "texture index " + std::string(digits) + " outside the texture list (" +
                         counted(lists.ntex, "texture", "textures") + ")");
  }
}

// Checks the records the merge takes, and reads on past them to count every record present.
struct MaterialCheck {
  const ModelLists& lists;
  Problems& problems;
  CountLine count;

  void count_line(std::string_view, const DeclaredCount& declared, const ModelReader& mat_in) {
    count.take(declared, mat_in, problems);
  }
  void record(std::string_view line, const ModelReader& mat_in) {
    check_material_record(line, lists, mat_in, problems);
  }
  // Going on past the declared records lets the file's real record count be compared with the
  // count line.
  Next past_end(std::string_view, const ModelReader&) { return Next::go_on; }
};

}  // namespace

void check_material_file(ModelReader& mat_in, const ModelLists& lists, Problems& problems) {
  MaterialCheck check{lists, problems, {}};
  const MaterialFileLines file = read_material_file(mat_in, check);
  // Data lines after the count line, the ones the merge ignores included.
  const count_t records = add_counts(file.records, file.past_end);
  // After a failed read the count of records would be partial, so it is not compared; the error
  // goes to the error stream and is counted once.
  if (mat_in.failed()) {
    report_cant_read(mat_in.name(), mat_in.error());
    problems.count_reported();
  } else {
    check.count.check_end(records, "material", "materials", mat_in, problems);
  }
}

}  // namespace zum
