#include "model/polygons.h"

namespace zum {

int read_polygon_counts(std::string_view line, count_t& nvert, count_t& nnorm, count_t& npoly) {
  std::size_t pos = 0;
  if (!read_int(line, pos, nvert)) return 0;
  if (!read_int(line, pos, nnorm)) return 1;
  return read_int(line, pos, npoly) ? 3 : 2;
}

int read_polygon_fields(std::string_view line, std::size_t& pos, count_t (&field)[9], int got) {
  while (got < 9 && read_int(line, pos, field[got])) ++got;
  return got;
}

}  // namespace zum
