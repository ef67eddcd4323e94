#include "model/groups.h"

namespace zum {

// Scans back from the header's end over spaces and digits in turn, marking where each of its last
// two numbers lies.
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
  // The byte in front of the digits is passed to leading_int with them; at the header's start
  // there is none.
  return leading_int(header.substr(k > 0 ? k - 1 : 0), 0);
}

}  // namespace zum
