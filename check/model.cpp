#include "check/model.h"

#include <cstring>
#include <string>

#include "check/groups.h"
#include "check/materials.h"
#include "check/model_lists.h"
#include "check/polygons.h"
#include "merge/description.h"
#include "merge/lines.h"
#include "merge/names.h"
#include "merge/report.h"

namespace zum {

namespace {

// One of the files a description names, opened as the merge opens it.
struct NamedFile {
  NamedFile(Keyword k, const char* what) : keyword(k), tag(keyword_tag(k)), kind(what) {}
  Keyword keyword;
  std::string_view tag;
  const char* kind;
  ModelReader reader;
  bool named = false;
};

// What the description file says beside its files.
struct Textures {
  count_t ntex = 0;  // NTEX=, the last one read; 0 without it
  long long ntex_line = 0;
  count_t listed = 0;  // texture lines the merge takes: those holding "="
  long long first_line = 0;
};

enum class Next { go_on, stop };

// Opens the file a keyword line names. An empty name or a failed open is where the merge stops
// reading the description file.
Next open_named_file(std::string_view line, NamedFile& file, const ModelReader& zum_in,
                     Problems& problems) {
  if (file.named) {
    problems.add(zum_in, "second " + std::string(file.tag) + " line; the merge ignores it");
    return Next::go_on;
  }
  const std::string name(keyword_value(line, file.keyword));
  if (name.empty()) {
    problems.add(zum_in, std::string(file.tag) + " names no file");
    return Next::stop;
  }
  int error = 0;
  int fd = open_input(name, error);
  if (fd < 0) {
    problems.add(zum_in, "can't open " + std::string(file.kind) + " " + quoted(name) + ": " +
                             std::strerror(error));
    return Next::stop;
  }
  file.reader.attach(fd, name);
  file.named = true;
  return Next::go_on;
}

// Reads the description file as the merge does, to its end or to where the merge stops.
// Returns false when it stopped early.
bool check_description_lines(ModelReader& zum_in, NamedFile (&files)[3], Textures& tex,
                             Problems& problems) {
  std::string_view line;
  while (zum_in.next(line)) {
    const Keyword k = find_keyword(line);
    if (k == Keyword::ply || k == Keyword::mat || k == Keyword::grp) {
      if (open_named_file(line, files[static_cast<int>(k)], zum_in, problems) == Next::stop)
        return false;
    } else if (k == Keyword::ntex) {
      bool held = false;
      tex.ntex = leading_int(keyword_value(line, k), 0, held);
      tex.ntex_line = zum_in.line_number();
      if (held) problems.add(zum_in, past_range);
    } else if (k == Keyword::tex) {
      if (line.find('=') == std::string_view::npos) {
        problems.add(zum_in, "texture line has no \"=\"");
      } else {
        if (tex.listed == 0) tex.first_line = zum_in.line_number();
        tex.listed = add_counts(tex.listed, 1);
      }
    }
  }
  return true;
}

void check_description_end(const ModelReader& zum_in, const NamedFile (&files)[3],
                           const Textures& tex, Problems& problems) {
  for (const NamedFile& file : files) {
    if (!file.named)
      problems.add(zum_in,
                   "no " + std::string(file.tag) + " line: the model names no " + file.kind);
  }
  if (tex.ntex_line != 0 && tex.ntex != tex.listed) {
    problems.add(zum_in.name(), tex.ntex_line,
                 "NTEX= declares " + counted(tex.ntex, "texture", "textures") +
                     ", but the model lists " + std::to_string(tex.listed));
  } else if (tex.ntex_line == 0 && tex.listed != 0) {
    problems.add(zum_in.name(), tex.first_line,
                 "the model lists " + counted(tex.listed, "texture", "textures") +
                     ", but has no NTEX= line");
  }
}

}  // namespace

Verdict check_model(std::string_view name, Problems& problems) {
  const std::string zum_name = fullname(basename(name), "zum");
  int error = 0;
  int fd = open_input(zum_name, error);
  if (fd < 0) {
    report({"can't open ", zum_name, ": ", std::strerror(error)});
    return Verdict::unreadable;
  }
  ModelReader zum_in;
  zum_in.attach(fd, zum_name);
  const long long before = problems.count();

  NamedFile files[3] = {{Keyword::ply, "polygon file"},
                        {Keyword::mat, "material file"},
                        {Keyword::grp, "group file"}};
  Textures tex;
  const bool whole = check_description_lines(zum_in, files, tex, problems);
  if (zum_in.failed()) return Verdict::unreadable;  // the reader has reported it
  if (whole) check_description_end(zum_in, files, tex, problems);

  // The polygon file first: the polygon numbers of the other two are checked against it.
  ModelLists lists;
  lists.ntex = tex.ntex;
  if (files[0].named) {
    const PolygonFileCounts counts = check_polygon_file(files[0].reader, problems);
    lists.polygons_known = counts.read;
    lists.npoly = counts.npoly;
  }
  if (files[1].named) check_material_file(files[1].reader, lists, problems);
  if (files[2].named) check_group_file(files[2].reader, lists, problems);
  return problems.count() > before ? Verdict::problems : Verdict::consistent;
}

}  // namespace zum
