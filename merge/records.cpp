#include "merge/records.h"

namespace zum {

void report_changed(Run& run, const std::string& name) {
  report({"can't read ", name, ": changed during the merge"});
  run.read_failed = true;
}

void check_unchanged(Run& run) {
  for (PlannedInput& in : run.inputs) {
    for (RecordSource* source : {&in.ply, &in.mat, &in.grp})
      if (source->changed_since_plan()) report_changed(run, source->name());
  }
}

}  // namespace zum
