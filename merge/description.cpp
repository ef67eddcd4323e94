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

using FileMerge = void (*)(ModelReader&, Run&, Input&);

// Merges each file as its keyword line is read, and takes the textures in the order of their
// lines.
struct DescriptionMerge {
  Run& run;
  Input& in;

  void file(Keyword k, ModelReader& reader, const ModelReader&) {
    static constexpr FileMerge merges[] = {merge_polygons, merge_materials, merge_groups};
    run.read(reader);
    merges[static_cast<int>(k)](reader, run, in);
    if (reader.failed()) {
      report_cant_read(reader.name(), reader.error());
      run.read_failed = true;
    }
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
    in.ntex = ntex;
    if (held || sum_held(run.tex_total, in.ntex)) {
      report_held(run, zum_in);
      in.ntex_held_line = zum_in.line_number();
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
};

}  // namespace

void merge_description(ModelReader& zum_in, Run& run, Input& in) {
  DescriptionMerge merge{run, in};
  read_description(zum_in, merge);
}

}  // namespace zum
