/*
 * Checks one model. The description file named after `name` is read by read_description, which
 * calls DescriptionCheck back for each file line, NTEX= line and texture line. If the description
 * was read whole, missing file lines and the texture count are judged. The polygon file is checked
 * next, since its declared polygon count and whether it was read are what the material and group
 * checks use. The verdict comes from whether the shared problem count grew.
 */
#include "check/model.h"

#include <string>
#include <utility>

#include "check/groups.h"
#include "check/materials.h"
#include "check/model_lists.h"
#include "check/polygons.h"
#include "common/report.h"
#include "common/system.h"
#include "model/description.h"
#include "model/lines.h"
#include "model/names.h"

namespace zum {

namespace {

// One of the files a description names, opened as the merge opens it.
struct NamedFile {
  NamedFile(Keyword k, const char* what) : tag(keyword_tag(k)), kind(what) {}
  std::string_view tag;
  const char* kind;
  // Filled by DescriptionCheck::file only; meaningful only when `named` is true.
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

// Records the problems of the description file's lines, and keeps the files it names open for
// the checks that follow it.
struct DescriptionCheck {
  // Indexed by the keyword's value, so check_model's array has to list ply, mat and grp in the
  // order of those values.
  NamedFile (&files)[3];
  Textures& tex;
  Problems& problems;

  void file(Keyword k, ModelReader& reader, const ModelReader&) {
    NamedFile& file = files[static_cast<int>(k)];
    // Moving the reader out keeps the named file open after read_description returns, for the file
    // checks that follow.
    file.reader = std::move(reader);
    file.named = true;
  }
  void second_file(Keyword k, std::string_view, const ModelReader& zum_in) {
    problems.add(zum_in, "second " + std::string(keyword_tag(k)) + " line; the merge ignores it");
  }
  void unnamed_file(Keyword k, const ModelReader& zum_in) {
    problems.add(zum_in, std::string(keyword_tag(k)) + " names no file");
  }
  void unopened_file(Keyword k, const std::string& name, int error, const ModelReader& zum_in) {
    problems.add(zum_in, "can't open " + std::string(files[static_cast<int>(k)].kind) + " " +
                             quoted(name) + ": " + error_text(error));
  }
  // A later NTEX= line replaces an earlier one, so the mismatch is reported at the last one read.
  void texture_count(count_t ntex, bool held, const ModelReader& zum_in) {
    tex.ntex = ntex;
    tex.ntex_line = zum_in.line_number();
    if (held) problems.add(zum_in, past_range);
  }
  void texture(std::string_view, const ModelReader& zum_in) {
    // Kept so that texture lines without any NTEX= line are reported at the first of them.
    if (tex.listed == 0) tex.first_line = zum_in.line_number();
    tex.listed = add_counts(tex.listed, 1);
  }
  void texture_without_name(std::string_view, const ModelReader& zum_in) {
    problems.add(zum_in, "texture line has no \"=\"");
  }
};

void check_description_end(const ModelReader& zum_in, const NamedFile (&files)[3],
                           const Textures& tex, Problems& problems) {
  for (const NamedFile& file : files) {
    if (!file.named)
      problems.add(zum_in,
                   "no " + std::string(file.tag) + " line: the model names no " + file.kind);
  }
  // An ntex_line of 0 stands for no NTEX= line. With NTEX=2 and three texture lines holding "=",
  // this reports "NTEX= declares 2 textures, but the model lists 3" at the NTEX= line.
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

// As the header has it, "a.ply" gives "a.zum".
std::string description_file(std::string_view name) { return fullname(basename(name), "zum"); }

Verdict check_model(std::string_view name, Problems& problems) {
  const std::string zum_name = description_file(name);
  int error = 0;
  int fd = open_input(zum_name, error);
  // A description file that can't be opened is reported on the error stream, not counted as a
  // problem.
  if (fd < 0) {
    report_cant_open(zum_name, error);
    return Verdict::unreadable;
  }
  ModelReader zum_in;
  zum_in.attach(fd, zum_name);
  // Problems is shared by every model checked, so only the growth past this count belongs to this
  // model.
  const long long before = problems.count();

  NamedFile files[3] = {{Keyword::ply, "polygon file"},
                        {Keyword::mat, "material file"},
                        {Keyword::grp, "group file"}};
  Textures tex;
  DescriptionCheck check{files, tex, problems};
  const bool whole = read_description(zum_in, check);
  if (zum_in.failed()) {
    report_cant_read(zum_in.name(), zum_in.error());
    return Verdict::unreadable;
  }
  // Missing file lines and the texture count are judged only when the description was read whole.
  if (whole) check_description_end(zum_in, files, tex, problems);

  // The polygon file first: the polygon numbers of the other two are checked against it.
  ModelLists lists;
  // Without NTEX= this stays 0, so any texture index in the material file is reported.
  lists.ntex = tex.ntex;
  // Without a polygon file, polygons_known stays false and polygon numbers go unchecked.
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
