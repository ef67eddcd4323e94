#include "merge/description.h"

#include "merge/groups.h"
#include "merge/materials.h"
#include "merge/names.h"
#include "merge/polygons.h"
#include "merge/report.h"

namespace zum {

namespace {

constexpr std::string_view tags[] = {"PLY=", "MAT=", "GRP=", "NTEX=", "TEX["};

using FileMerge = void (*)(ModelReader&, Run&, Input&);

// One of the files a description names; a model has at most one of each kind.
struct NamedFile {
  FileMerge merge;
  bool seen = false;
};

enum class Next { go_on, stop };

// Opens and merges the file named after a keyword. An empty name or a failed open stops the
// reading of the description file; the input still ends normally.
Next merge_named_file(std::string_view line, Keyword k, NamedFile& file, const ModelReader& zum_in,
                      Run& run, Input& in) {
  if (file.seen) {
    report({zum_in.name(), ": ignoring a second ", keyword_tag(k), " line: ", line});
    return Next::go_on;
  }
  std::string_view name = keyword_value(line, k);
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

Keyword find_keyword(std::string_view line) {
  for (int k = 0; k < static_cast<int>(Keyword::none); ++k)
    if (starts_with_keyword(line, tags[k])) return static_cast<Keyword>(k);
  return Keyword::none;
}

std::string_view keyword_tag(Keyword k) {
  return k == Keyword::none ? "" : tags[static_cast<int>(k)];
}

void read_description(ModelReader& zum_in, Run& run, Input& in) {
  NamedFile files[] = {{merge_polygons}, {merge_materials}, {merge_groups}};
  std::string_view line;
  while (zum_in.next(line)) {
    const Keyword k = find_keyword(line);
    switch (k) {
      case Keyword::ply:
      case Keyword::mat:
      case Keyword::grp:
        if (merge_named_file(line, k, files[static_cast<int>(k)], zum_in, run, in) == Next::stop)
          return;
        break;
      case Keyword::ntex: {
        bool held = false;
        in.ntex = leading_int(keyword_value(line, k), 0, held);
        add_counts(run.tex_total, in.ntex, held);
        if (held) {
          report_held(zum_in);
          in.ntex_held_line = zum_in.line_number();
        }
        break;
      }
      case Keyword::tex:
        take_texture(line, run);
        break;
      case Keyword::none:
        break;  // a line with no keyword is ignored
    }
  }
}

}  // namespace zum
