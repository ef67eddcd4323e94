#pragma once
// The state of one merge run and of the input being read.
#include <string>
#include <vector>

#include "common/system.h"
#include "merge/scratch.h"
#include "model/lines.h"
#include "model/numbers.h"
#include "model/polygons.h"

namespace zum {

// Owned by the driver for one run. While an input is read, the totals are the offsets of its
// indices: they hold the earlier inputs alone.
struct Run {
  count_t vert_total = 0, norm_total = 0, poly_total = 0;
  count_t mat_total = 0, grp_total = 0, tex_total = 0;
  count_t tex_lines = 0;  // texture names in tex_tmp, one a line
  tmp_stream vert_tmp, norm_tmp, poly_tmp, mat_tmp, grp_tmp, tex_tmp;
  std::string out_base;
  bool read_failed = false;  // an input could not be read to its end
  // -x: every polygon flag read in hexadecimal, digits alone too.
  DigitFlags digit_flags = DigitFlags::decimal;
  // A message was written that leaves the status at 0 (strict mode makes it 1).
  bool warned = false;
  // Every model file read, by name and identity: an output that is one of them is told.
  struct ReadFile {
    FileId id;
    std::string name;
  };
  std::vector<ReadFile> read_files;
  void read(const ModelReader& file) { read_files.push_back({file.id(), file.name()}); }
};

// "<file>:<line>: number past the 64-bit range; held at its limit" for the line `in` has just
// read, a warning of the run.
void report_held(Run& run, const ModelReader& in);

// The declared counts of the input being read; they reach the totals when it is done.
struct Input {
  count_t nvert = 0, nnorm = 0, npoly = 0, nmat = 0, ngrp = 0, ntex = 0;
  bool grp_counted = false;      // a group file's count line was read
  long long ntex_held_line = 0;  // the last NTEX= line told as held at its limit
};

}  // namespace zum
