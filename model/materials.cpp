/*
 * Finds, by forward skips from the end of a record's polygon list, where its type letter and, for
 * textured types, the texture index's digits lie.
 */
#include "model/materials.h"

namespace zum {

namespace {

bool is_textured(char type) { return type == 'T' || type == 'D' || type == 'H'; }

}  // namespace

MaterialFields split_material(std::string_view line, std::size_t list_end) {
  MaterialFields f;
  std::size_t j = list_end;
  auto skip = [&](auto in_class) {
    while (j < line.size() && in_class(line[j])) ++j;
  };
  auto space = [](char c) { return is_space(c); };
  auto digit = [](char c) { return is_digit(c); };
  skip(space);
  skip(digit);  // the second number
  skip(space);
  if (j >= line.size()) return f;
  ++j;  // the single character
  skip(space);
  // A record that ends here keeps type at none and textured false.
  if (j >= line.size()) return f;
  f.type = j++;
  f.textured = is_textured(line[f.type]);
  if (f.textured) {
    // Every non-digit is part of the lead-in; when no digit follows, index_begin equals index_end.
    skip([](char c) { return !is_digit(c); });  // lead-in
    f.index_begin = j;
    skip(digit);
    f.index_end = j;
  }
  return f;
}

}  // namespace zum
