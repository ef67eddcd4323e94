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

// Lines up to this long take the fast path: the room it asks of the writer stays small.
constexpr std::size_t usual_line = 512;

}  // namespace

std::size_t shift_polygon_list(std::string_view line, count_t offset, Writer& out,
                               const Kernels& table) {
  if (line.size() <= usual_line) {
    // Each byte of the list gives at most 11 written: a one-digit number and its separator
    // become at most a 20-byte sum and the separator.
    char* const to = out.room(11 * line.size() + 24);
    std::size_t end_of_list = 0;
    if (char* const written = table.shift_plain_list(line, offset, to, end_of_list)) {
      out.advance(written);
      return end_of_list;
    }
  }
  return shift_polygon_list_general(line, offset, out);
}

std::size_t shift_polygon_list_general(std::string_view line, count_t offset, Writer& out) {
  Shifter shifter{offset, out};
  return scan_polygon_list(line, shifter);
}

}  // namespace zum
