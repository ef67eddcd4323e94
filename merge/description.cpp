#include "merge/description.h"

#include "merge/groups.h"
#include "merge/materials.h"
#include "merge/names.h"
#include "merge/polygons.h"
#include "merge/report.h"

namespace zum {

namespace {

constexpr std::string_view ply_tag = "PLY=";
constexpr std::string_view mat_tag = "MAT=";
constexpr std::string_view grp_tag = "GRP=";
constexpr std::string_view ntex_tag = "NTEX=";
constexpr std::string_view tex_tag = "TEX[";

using FileMerge = void (*)(ModelReader&, Run&, Input&);

// One of the files a description names; a model has at most one of each kind.
struct NamedFile {
  std::string_view tag;
  FileMerge merge;
  bool seen = false;
};

enum class Next { go_on, stop };

// Opens and merges the file named after a keyword. An empty name or a failed open stops the
// reading of the description file; the input still ends normally.
Next merge_named_file(std::string_view line, NamedFile& file, const ModelReader& zum_in, Run& run,
                      Input& in) {
  if (file.seen) {
    report({zum_in.name(), ": ignoring a second ", file.tag, " line: ", line});
    return Next::go_on;
  }
  std::string_view name = line.substr(file.tag.size());
  if (name.empty()) return Next::stop;
  ModelReader reader;
  if (!in_open(reader, name, nullptr)) return Next::stop;
  file.seen = true;
  file.merge(reader, run, in);
  if (reader.failed()) run.read_failed = true;
  return Next::go_on;
}

void take_texture(std::string_view line, Run& run) {
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    report({"? ", line});
    return;
  }
  run.tex_tmp.out().line(line.substr(eq + 1));
  ++run.tex_lines;
}

}  // namespace

void read_description(ModelReader& zum_in, Run& run, Input& in) {
  NamedFile files[] = {
      {ply_tag, merge_polygons}, {mat_tag, merge_materials}, {grp_tag, merge_groups}};
  std::string_view line;
  while (zum_in.next(line)) {
    NamedFile* named = nullptr;
    for (NamedFile& file : files)
      if (starts_with_keyword(line, file.tag)) {
        named = &file;
        break;
      }
    if (named != nullptr) {
      if (merge_named_file(line, *named, zum_in, run, in) == Next::stop) return;
    } else if (starts_with_keyword(line, ntex_tag)) {
      in.ntex = leading_int(line.substr(ntex_tag.size()), 0);
    } else if (starts_with_keyword(line, tex_tag)) {
      take_texture(line, run);
    }
  }
}

}  // namespace zum
