#include "model/groups.h"

namespace zum {

GroupHeader scan_group_header(std::string_view header) {
  GroupHeader h;
  std::size_t k = header.size();  // bytes not yet passed by the backward scan
  while (k > 0 && is_space(header[k - 1])) --k;
  h.last_end = k;
  while (k > 0 && is_digit(header[k - 1])) --k;
  h.last_begin = k;
  while (k > 0 && is_space(header[k - 1])) --k;
  h.count_end = k;
  while (k > 0 && is_digit(header[k - 1])) --k;
  h.count_begin = k;
  return h;
}

count_t index_line_count(std::string_view header) {
  const std::size_t k = scan_group_header(header).count_begin;
  return leading_int(header.substr(k > 0 ? k - 1 : 0), 0);
}

std::size_t first_empty_range(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_space(line[i])) ++i;
  const std::size_t zeros = i;
  while (i < line.size() && line[i] == '0') ++i;
  if (i == zeros || line.substr(i, 3) != "--1") return 0;
  i += 3;
  return i == line.size() || is_space(line[i]) ? i : 0;
}

}  // namespace zum
