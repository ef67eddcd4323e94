#pragma once
// The material file: a count line, then one record per line.
#include <concepts>
#include <cstddef>
#include <string_view>

#include "model/lines.h"
#include "model/numbers.h"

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

// What read_material_file found.
struct MaterialFileLines {
  bool count_read = false;  // the file had a count line
  DeclaredCount count;
  count_t records = 0;   // never more than declared
  count_t past_end = 0;  // lines after the last declared record, as far as they were read
};

// Reads a material file: its first data line is the count line, the next `count` are
// records, and the rest lie past the end. Each goes to `visit` with `mat_in`, which tells the
// file's name and the line's number:
//   visit.count_line(line, count, mat_in)
//   visit.record(line, mat_in)
//   visit.past_end(line, mat_in), which returns Next::stop to leave the rest unread
template <typename V>
concept MaterialRecordVisitor = requires(V& visit, std::string_view line,
                                         const ModelReader& mat_in) {
  visit.record(line, mat_in);
  { visit.past_end(line, mat_in) } -> std::same_as<Next>;
};
template <typename V>
concept MaterialVisitor = MaterialRecordVisitor<V> &&
    requires(V& visit, std::string_view line, const DeclaredCount& count,
             const ModelReader& mat_in) {
  visit.count_line(line, count, mat_in);
};

// Reads what follows the count line: `declared` records, then the lines past the end.
template <MaterialRecordVisitor Visitor>
MaterialFileLines read_material_records(ModelReader& mat_in, count_t declared, Visitor& visit) {
  MaterialFileLines r;
  std::string_view line;
  while (mat_in.next(line)) {
    if (r.records < declared) {
      ++r.records;
      visit.record(line, mat_in);
    } else {
      ++r.past_end;
      if (visit.past_end(line, mat_in) == Next::stop) break;
    }
  }
  return r;
}

template <MaterialVisitor Visitor>
MaterialFileLines read_material_file(ModelReader& mat_in, Visitor& visit) {
  std::string_view line;
  DeclaredCount count;
  if (!read_count_head(mat_in, line, count)) return {};
  visit.count_line(line, count, mat_in);
  MaterialFileLines r = read_material_records(mat_in, count.value, visit);
  r.count_read = true;
  r.count = count;
  return r;
}

}  // namespace zum
