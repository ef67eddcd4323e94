#pragma once
// Checking the polygon list that opens material records and group index lines.
#include <cstddef>
#include <string_view>

#include "check/model_lists.h"
#include "check/problems.h"
#include "model/lines.h"

namespace zum {

struct PolygonListScan {
  std::size_t end = 0;  // the first byte after the list, where the merge's scanner left it
  count_t numbers = 0;  // polygon numbers in the list; 0 when the line does not begin with one
  // Polygons the list names: a range a-b counts b-a+1, a polygon named twice counts twice.
  count_t named = 0;
};

// Scans the polygon list at the start of `line`, which `in` read last, and reports each number
// outside the polygon list, each range whose end is below its start, a range followed by a
// further "-", and a list that ends in a separator.
PolygonListScan check_polygon_list(std::string_view line, const ModelLists& lists,
                                   const ModelReader& in, Problems& problems);

}  // namespace zum
