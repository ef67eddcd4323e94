/*
 * Checks, after the write pass, that every file kept open since the plan is unchanged, and writes
 * the head shared by merged material and group files.
 */
#include "merge/records.h"

namespace zum {

void report_changed(OutputPass& pass, const std::string& name) {
  report({"can't read ", name, ": changed during the merge"}, pass.held);
  pass.read_failed = true;
}

void check_unchanged(Run& run) {
  OutputPass pass;
  for (PlannedInput& in : run.inputs) {
    for (RecordSource* source : {&in.ply, &in.mat, &in.grp})
      if (source->changed_since_plan()) report_changed(pass, source->name());
  }
  // Keeps an earlier failure: a clean check never clears run.read_failed.
  run.read_failed = run.read_failed || pass.read_failed;
}

void write_counted_head(Writer& out, std::string_view version, std::string_view count_title,
                        count_t count, std::string_view list_title) {
  out.line(version);
  out.line(count_title);
  write_int(out, count);
  out.put('\n');
  out.line(list_title);
}

}  // namespace zum
