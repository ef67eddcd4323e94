#pragma once
// What the records of a model's material and group files are checked against.
#include "model/numbers.h"

namespace zum {

struct ModelLists {
  // False when the model has no polygon file that could be read: its polygon numbers are then
  // not checked, since the missing file is the one problem to report.
  bool polygons_known = false;
  // Declared counts, as the merge shifts the next model's indices by them: an index past one of
  // them points into the next model once merged.
  count_t npoly = 0;
  count_t ntex = 0;  // NTEX=, 0 without it
};

}  // namespace zum
