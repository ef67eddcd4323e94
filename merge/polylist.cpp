#include "merge/polylist.h"

namespace zum {

std::size_t shift_polygon_list(std::string_view line, count_t offset, Writer& out) {
  const std::size_t len = line.size();
  std::size_t i = 0;  // scan position
  std::size_t j = 0;  // first byte not yet written
  for (;;) {
    while (i < len && is_space(line[i])) ++i;
    if (i >= len || !is_digit(line[i])) return j;
    std::size_t start = i;
    while (i < len && is_digit(line[i])) ++i;
    write_shifted(out, line.substr(start, i - start), offset);
    j = i;
    while (i < len && is_space(line[i])) ++i;
    if (i >= len || (line[i] != '-' && line[i] != ',')) return j;
    ++i;
    out.write(line.substr(j, i - j));
    j = i;
  }
}

}  // namespace zum
