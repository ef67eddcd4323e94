#include "merge/polylist.h"

#include "model/polylist.h"

namespace zum {

namespace {

struct Shifter {
  count_t offset;
  Writer& out;
  void number(std::string_view digits) { write_shifted(out, digits, offset); }
  void separator(std::string_view text) { out.write(text); }
};

}  // namespace

std::size_t shift_polygon_list(std::string_view line, count_t offset, Writer& out) {
  Shifter shifter{offset, out};
  return scan_polygon_list(line, shifter);
}

}  // namespace zum
