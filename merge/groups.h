#pragma once
// The group file: a count line, then group records, each a header line and its index lines.
#include <string_view>

#include "common/writer.h"
#include "merge/run.h"
#include "model/lines.h"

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

// Writes an index line with its polygon list shifted by `poly_total`. No newline is written.
void rewrite_index_line(std::string_view line, count_t poly_total, Writer& out);

void merge_groups(ModelReader& grp_in, Run& run, Input& in);
// Appends the own group of the input whose base name is `in_base`, holding all its polygons.
void add_own_group(Run& run, std::string_view in_base, Input& in);
bool write_group_file(Run& run, Writer& grp_out);

}  // namespace zum
