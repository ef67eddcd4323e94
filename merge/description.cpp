#include "merge/description.h"

#include <string>

#include "common/report.h"
#include "merge/groups.h"
#include "merge/materials.h"
#include "merge/polygons.h"
#include "model/description.h"
#include "model/names.h"

namespace zum {

namespace {

// The count line of each kind of file, read into the input's counts: false when the file has
// none. And the rest of the file, read as the write pass will read it, where its bytes are
// copied.
struct FilePlan {
  bool (*head)(ModelReader&, Run&, Input&);
  void (*rest)(ModelReader&, const Input&);
  RecordSource PlannedInput::*source;
};
constexpr FilePlan file_plans[] = {
    {plan_polygons, skip_polygons, &PlannedInput::ply},
    {plan_materials, skip_materials, &PlannedInput::mat},
    {plan_groups, skip_groups, &PlannedInput::grp},
};

// Plans each file as its keyword line is read, and takes the textures in the order of their
// lines.
struct DescriptionPlan {
  Run& run;
  PlannedInput& in;
  bool stopped = false;  // a scratch file could not be made

  void file(Keyword k, ModelReader& reader, const ModelReader&) {
    if (stopped) return;
    run.read(reader);
    const FilePlan& plan = file_plans[static_cast<int>(k)];
    FileStamp stamp;
    const bool kept = run.files_to_keep > 0 && file_stamp(reader.fd(), stamp) == 0 && stamp.regular;
    const long long copy_begin = run.records_size;
    if (!kept) {
      if (!run.records_tmp.is_open() && !open_records_file()) return;
      reader.copy_reads_to(&run.records_tmp.out());
    }
    const bool counted = plan.head(reader, run, in.counts);
    // Where the records begin: after the count line.
    Span records{reader.position(), -1, reader.line_number(), 0};
    if (counted && kept) {
      // Read to the file's end, not to the size it had: a file of the system's own (/proc) tells
      // a size of 0 and still has lines; a file that grew is told by its stamp.
      --run.files_to_keep;
      (in.*plan.source).keep(reader.release(), reader.name(), records, stamp);
      return;
    }
    if (counted) {
      plan.rest(reader, in.counts);
      // The copy is read as the file would be, up to where this reading stopped and to its
      // failure, if one ended it, which the write pass tells in its place.
      records.begin += copy_begin;
      records.end = copy_begin + reader.read_end();
      records.error_at_end = reader.error();
      (in.*plan.source).copied(run.records_tmp.out().fd(), reader.name(), records);
    } else if (reader.failed()) {
      report_cant_read(reader.name(), reader.error());
      run.read_failed = true;
    }
    if (!kept) run.records_size += reader.read_end();
  }
  void second_file(Keyword k, std::string_view line, const ModelReader& zum_in) {
    report({zum_in.name(), ": ignoring a second ", keyword_tag(k), " line: ", line});
    run.warned = true;
  }
  void unnamed_file(Keyword, const ModelReader&) {}
  void unopened_file(Keyword, const std::string& name, int error, const ModelReader&) {
    report_open_failure(name, error);
    run.warned = true;
  }
  void texture_count(count_t ntex, bool held, const ModelReader& zum_in) {
    in.counts.ntex = ntex;
    if (held || sum_held(run.tex_total, ntex)) {
      report_held(run, zum_in);
      in.counts.ntex_held_line = zum_in.line_number();
    }
  }
  void texture(std::string_view name, const ModelReader&) {
    run.tex_tmp.out().line(name);
    ++run.tex_lines;
  }
  void texture_without_name(std::string_view line, const ModelReader&) {
    report({"? ", line});
    run.warned = true;
  }

  bool open_records_file() {
    if (int error = run.records_tmp.open(run.spooler); error != 0) {
      report_cant_create_scratch(error);
      stopped = true;
      return false;
    }
    return true;
  }
};

}  // namespace

bool plan_description(ModelReader& zum_in, Run& run, PlannedInput& in) {
  DescriptionPlan plan{run, in};
  read_description(zum_in, plan);
  return !plan.stopped;
}

}  // namespace zum
