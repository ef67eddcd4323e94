#pragma once
#include <string_view>

#include "merge/numbers.h"

namespace zum {

// True when `s` holds white space alone, or nothing.
inline bool is_blank(std::string_view s) {
  for (char c : s)
    if (!is_space(c)) return false;
  return true;
}

}  // namespace zum
