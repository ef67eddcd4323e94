#pragma once
// The polygon list that opens material records and group index lines: decimal polygon numbers
// joined by "-" (a range) or "," (a list).
#include <cstddef>
#include <string_view>

#include "model/numbers.h"

namespace zum {

// Scans the polygon list at the start of `line`. For each polygon number calls
// `visit.number(digits)`; for each separator that joins it to a further item calls
// `visit.separator(text)`, where `text` is the white space in front of the separator and the
// separator itself ("-" or ",", its last byte). White space after a separator belongs to no
// item. Returns the position of the first byte after the list: right after its last number,
// or after its last separator when no number follows that one.
template <typename Visitor>
std::size_t scan_polygon_list(std::string_view line, Visitor& visit) {
  const std::size_t len = line.size();
  std::size_t i = 0;  // scan position
  std::size_t j = 0;  // end of the last item handed out
  for (;;) {
    while (i < len && is_space(line[i])) ++i;
    if (i >= len || !is_digit(line[i])) return j;
    std::size_t start = i;
    while (i < len && is_digit(line[i])) ++i;
    visit.number(line.substr(start, i - start));
    j = i;
    while (i < len && is_space(line[i])) ++i;
    if (i >= len || (line[i] != '-' && line[i] != ',')) return j;
    ++i;
    visit.separator(line.substr(j, i - j));
    j = i;
  }
}

}  // namespace zum
