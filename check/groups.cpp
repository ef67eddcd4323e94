#include "check/groups.h"

#include <string>

#include "check/polylist.h"
#include "common/report.h"
#include "model/groups.h"

namespace zum {

namespace {

// The group record being read: its header, and what its index lines have named so far.
struct Record {
  long long header_line = 0;
  bool well_formed = false;  // the header ends in its two counts
  count_t polygons = 0;      // the header's polygon count, when well formed
  count_t nline = 0;         // index lines the header announces
  count_t taken = 0;         // index lines read so far
  count_t named = 0;         // polygons the index lines name, counted as named
};

void start_record(std::string_view header, count_t nline, Record& r, const ModelReader& in,
                  Problems& problems) {
  r = Record{};
  r.header_line = in.line_number();
  r.nline = nline;
  const GroupHeader h = scan_group_header(header);
  r.well_formed = h.last_begin < h.last_end && h.count_begin < h.count_end &&
                  (h.count_begin == 0 || is_space(header[h.count_begin - 1]));
  if (!r.well_formed) {
    problems.add(in, "group header does not end in two counts (index lines, polygons)");
    return;
  }
  r.polygons = leading_int(header.substr(h.last_begin), 0);
}

void finish_record(const Record& r, const ModelReader& in, Problems& problems) {
  if (!r.well_formed || r.polygons == r.named) return;
  problems.add(in.name(), r.header_line,
               "group header declares " + counted(r.polygons, "polygon", "polygons") +
                   ", but its index lines name " + std::to_string(r.named));
}

// The index line the merge writes for the own group of a model without polygons: the range
// t-(t-1), which names no polygon ("0--1" for the first model, "12-11" after 12 polygons). It
// is taken as such only where the merge writes it, as the sole index line of a group whose
// header declares no polygon; anywhere else it is a range that runs backwards.
bool is_empty_range(std::string_view line, const Record& r) {
  if (!r.well_formed || r.polygons != 0 || r.nline != 1) return false;
  std::size_t pos = 0;
  count_t first = 0, last = 0;
  if (!read_int(line, pos, first) || first < 0 || !is_digit(line[0])) return false;
  if (pos + 1 >= line.size() || line[pos] != '-' || is_space(line[pos + 1])) return false;
  ++pos;
  return read_int(line, pos, last) && last == first - 1 && is_blank(line.substr(pos));
}

void check_index_line(std::string_view line, Record& r, const ModelLists& lists,
                      const ModelReader& in, Problems& problems) {
  if (is_empty_range(line, r)) return;
  const PolygonListScan list = check_polygon_list(line, lists, in, problems);
  if (list.numbers == 0)
    problems.add(in, "index line does not begin with a polygon number");
  else if (!is_blank(line.substr(list.end)))
    // The merge shifts the list alone: numbers after it would keep their values.
    problems.add(in, "index line holds text after its polygon list");
  r.named = add_counts(r.named, list.named);
}

// Checks every record: its header, its index lines, and the polygons they name against the
// header's count.
struct GroupCheck {
  const ModelLists& lists;
  Problems& problems;
  CountLine count;
  Record r;  // the current record

  void count_line(std::string_view, const DeclaredCount& declared, const ModelReader& grp_in) {
    count.take(declared, grp_in, problems, 1);  // the model's own group joins the merged count
  }
  void header(std::string_view line, count_t index_lines, const ModelReader& grp_in) {
    start_record(line, index_lines, r, grp_in, problems);
    if (r.nline <= 0) finish_record(r, grp_in, problems);
  }
  void index_line(std::string_view line, count_t k, const ModelReader& grp_in) {
    check_index_line(line, r, lists, grp_in, problems);
    r.taken = k;
    if (r.taken == r.nline) finish_record(r, grp_in, problems);
  }
};

}  // namespace

void check_group_file(ModelReader& grp_in, const ModelLists& lists, Problems& problems) {
  GroupCheck check{lists, problems, {}, {}};
  const GroupFileLines file = read_group_file(grp_in, check);
  if (grp_in.failed()) {
    report_cant_read(grp_in.name(), grp_in.error());
    problems.count_reported();
    return;
  }
  const Record& r = check.r;
  if (r.taken < r.nline) {
    problems.add(grp_in.name(), r.header_line,
                 "group header declares " + counted(r.nline, "index line", "index lines") +
                     ", but the file ends after " + std::to_string(r.taken));
  }
  check.count.check_end(file.headers, "group", "groups", grp_in, problems);
}

}  // namespace zum
