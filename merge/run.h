#pragma once
// The state of one merge run: the plan that the description files and count lines make, and
// what the write pass reads the records by.
#include <atomic>
#include <string>
#include <vector>

#include "common/report.h"
#include "common/system.h"
#include "merge/scratch.h"
#include "merge/source.h"
#include "model/lines.h"
#include "model/numbers.h"
#include "model/polygons.h"

namespace zum {

// The declared counts of one input, from its count lines and NTEX= lines.
struct Input {
  count_t nvert = 0, nnorm = 0, npoly = 0, nmat = 0, ngrp = 0, ntex = 0;
  bool grp_counted = false;      // a group file's count line was read
  long long ntex_held_line = 0;  // the last NTEX= line told as held at its limit
};

// What an input's indices are shifted by: the totals of the inputs before it.
struct Offsets {
  count_t vert = 0, norm = 0, poly = 0, tex = 0;
};

// One input as the plan leaves it for the write pass: a few numbers and where its records lie.
struct PlannedInput {
  std::string base;  // its base name, which names its own group
  Input counts;
  Offsets at;
  RecordSource ply, mat, grp;
};

// Owned by the driver for one run. While an input is planned, the totals are the offsets of its
// indices: they hold the earlier inputs alone.
struct Run {
  count_t vert_total = 0, norm_total = 0, poly_total = 0;
  count_t mat_total = 0, grp_total = 0, tex_total = 0;
  count_t tex_lines = 0;       // texture names in tex_tmp, one a line
  Spooler* spooler = nullptr;  // the writers' spooler, when there is one
  tmp_stream tex_tmp;
  // The bytes of the files that can't be read twice, copied as the plan reads them; made when
  // the first such file is met.
  tmp_stream records_tmp;
  long long records_size = 0;  // bytes in records_tmp
  std::vector<PlannedInput> inputs;
  // Model files that may still be kept open for the write pass, within the descriptor limit.
  long long files_to_keep = 0;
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

// One output's write pass: what it reads ahead with and what it tells. The group file, written on
// a thread of its own beside the material file, has one of its own: it reads without the
// spooler, whose writers all belong to the main thread, holds its messages until the material
// file is done, so that they come as if it were written after it, and stops early when the
// material file fails.
struct OutputPass {
  Spooler* ahead = nullptr;                 // reads ahead on this spooler's thread, if any
  HeldMessages* held = nullptr;             // where its messages wait, if they must
  const std::atomic<bool>* stop = nullptr;  // set when the run fails meanwhile
  bool read_failed = false;                 // an input could not be read to its end

  bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
};

// "<file>:<line>: number past the 64-bit range; held at its limit" for the line `in` has just
// read, a warning of the run.
void report_held(Run& run, const ModelReader& in);

}  // namespace zum
