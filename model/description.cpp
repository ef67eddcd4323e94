/*
 * Keyword values index tags in enum order, so the first tag matching a line wins and Keyword::none
 * yields an empty tag.
 */
#include "model/description.h"

namespace zum {

namespace {

constexpr std::string_view tags[] = {"PLY=", "MAT=", "GRP=", "NTEX=", "TEX["};

}  // namespace

Keyword find_keyword(std::string_view line) {
  for (int k = 0; k < static_cast<int>(Keyword::none); ++k)
    if (starts_with_keyword(line, tags[k])) return static_cast<Keyword>(k);
  return Keyword::none;
}

std::string_view keyword_tag(Keyword k) {
  return k == Keyword::none ? "" : tags[static_cast<int>(k)];
}

}  // namespace zum
