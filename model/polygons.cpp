#include "model/polygons.h"

#include <cstdint>

namespace zum {

int read_polygon_counts(std::string_view line, count_t& nvert, count_t& nnorm, count_t& npoly,
                        bool& held) {
  std::size_t pos = 0;
  if (!read_int(line, pos, nvert, held)) return 0;
  if (!read_int(line, pos, nnorm, held)) return 1;
  return read_int(line, pos, npoly, held) ? 3 : 2;
}

// A flag of digits alone stays decimal: "10" read back as sixteen would change every decimal
// flag from 10 up.
bool read_hex_flag(std::string_view line, std::size_t& pos, count_t& value, bool& held) {
  std::size_t i = pos;
  while (i < line.size() && is_space(line[i])) ++i;
  std::uint64_t v = 0;
  bool letter = false, past = false;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    const char lower = static_cast<char>(c | 0x20);
    unsigned digit;
    if (is_digit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (lower >= 'a' && lower <= 'f') {
      digit = static_cast<unsigned>(lower - 'a' + 10);
      letter = true;
    } else {
      break;
    }
    if (v >> 60 != 0)
      past = true;  // a 17th significant digit
    else
      v = v << 4 | digit;
  }
  if (!letter || i >= line.size() || !is_space(line[i])) return false;
  if (past) {
    v = ~std::uint64_t{0};
    held = true;
  }
  value = static_cast<count_t>(v);
  pos = i;
  return true;
}

int read_polygon_fields(std::string_view line, std::size_t& pos, count_t (&field)[9], bool& held) {
  int got = read_hex_flag(line, pos, field[0], held) ? 1 : 0;
  while (got < 9 && read_int(line, pos, field[got], held)) ++got;
  return got;
}

}  // namespace zum
