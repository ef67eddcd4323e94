#pragma once
// The group file: a count line, then group records, each a header line and its index lines.
#include <cstddef>
#include <string_view>

#include "model/lines.h"
#include "model/numbers.h"

namespace zum {

// The two numbers that end a header line, as a scan back from its end finds them: the last
// (the group's polygon count) and the second-to-last (its number of index lines), each the
// digits in [begin, end), empty where the scan found none.
struct GroupHeader {
  std::size_t count_begin = 0, count_end = 0;
  std::size_t last_begin = 0, last_end = 0;
};
GroupHeader scan_group_header(std::string_view header);

// The number of index lines a header line announces: its second-to-last number, found by
// scanning back from the end; 0 when the header has no such number standing apart.
count_t index_line_count(std::string_view header);

// The index line that a merge writes for the own group of a first input without polygons begins
// with the empty range "0--1", which the polygon-list scanner takes for the list "0-" followed
// by the text "-1". Returns how many bytes of `line` that range takes, with white space before
// it and leading zeros of its 0 (which the scanner drops, so that a shift by 0 gives "0--1"),
// when nothing continues it as a list: the line ends, or white space follows it that is not
// followed by a separator. 0 for any other line.
inline std::size_t first_empty_range(std::string_view line) {
  const std::size_t n = line.size();
  if (n == 0 || line[0] > '0') return 0;  // most index lines, at their first byte
  std::size_t i = 0;
  while (i < n && is_space(line[i])) ++i;
  if (i == n || line[i] != '0') return 0;
  do ++i;
  while (i < n && line[i] == '0');
  if (n - i < 3 || line[i] != '-' || line[i + 1] != '-' || line[i + 2] != '1') return 0;
  i += 3;
  // Nothing may continue it: "0--10", "0--1x" and "0--1 ,5" are other lines.
  if (i < n && !is_space(line[i])) return 0;
  std::size_t k = i;
  while (k < n && is_space(line[k])) ++k;
  if (k < n && (line[k] == '-' || line[k] == ',')) return 0;
  return i;
}

// What read_group_file found.
struct GroupFileLines {
  bool count_read = false;  // the file had a count line
  DeclaredCount count;
  count_t headers = 0;  // group records begun
};

// Reads a group file: its first data line is the count line; then each record is a header
// line and as many index lines as the header announces (none when it announces 0 or fewer).
// The declared number of groups does not limit the reading. Each line goes to `visit` with
// `grp_in`, which tells the file's name and the line's number:
//   visit.count_line(line, count, grp_in)
//   visit.header(line, index_lines, grp_in), index_lines being what the header announces
//   visit.index_line(line, k, grp_in), the k-th index line of its record, from 1
template <typename V>
concept GroupRecordVisitor = requires(V& visit, std::string_view line, count_t k,
                                      const ModelReader& grp_in) {
  visit.header(line, k, grp_in);
  visit.index_line(line, k, grp_in);
};
template <typename V>
concept GroupVisitor = GroupRecordVisitor<V> &&
    requires(V& visit, std::string_view line, const DeclaredCount& count,
             const ModelReader& grp_in) {
  visit.count_line(line, count, grp_in);
};

// Reads the group records that follow the count line, to the end of the file. Returns how many
// were begun.
template <GroupRecordVisitor Visitor>
count_t read_group_records(ModelReader& grp_in, Visitor& visit) {
  count_t nline = 0;     // index lines the current record announces
  count_t line_cnt = 0;  // index lines of the current record taken so far
  count_t headers = 0;
  std::string_view line;
  while (grp_in.next(line)) {
    if (nline <= 0) {
      nline = index_line_count(line);
      line_cnt = 0;
      ++headers;
      visit.header(line, nline, grp_in);
    } else {
      visit.index_line(line, ++line_cnt, grp_in);
      if (line_cnt >= nline) nline = line_cnt = 0;
    }
  }
  return headers;
}

template <GroupVisitor Visitor>
GroupFileLines read_group_file(ModelReader& grp_in, Visitor& visit) {
  std::string_view line;
  DeclaredCount count;
  if (!read_count_head(grp_in, line, count)) return {};
  visit.count_line(line, count, grp_in);
  return {true, count, read_group_records(grp_in, visit)};
}

}  // namespace zum
