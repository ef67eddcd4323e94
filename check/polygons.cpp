#include "check/polygons.h"

#include <string>

#include "common/report.h"
#include "model/polygons.h"

namespace zum {

namespace {

// The four vertex or normal indices of a polygon against the size of their list.
void check_indices(const count_t* index, count_t size, const char* one, const char* many,
                   const ModelReader& in, Problems& problems) {
  for (int k = 0; k < 4; ++k) {
    if (index[k] >= 0 && index[k] < size) continue;
    problems.add(in, std::string(one) + " index " + std::to_string(index[k]) + " outside the " +
                         one + " list (" + counted(size, one, many) + ")");
  }
}

void check_polygon_line(std::string_view line, count_t nvert, count_t nnorm, const ModelReader& in,
                        FlagCensus& flags, Problems& problems) {
  count_t field[9] = {};
  std::size_t pos = 0;
  bool held = false;
  FlagForm form;
  // The merge's own reading: a flag such as "c", written by an earlier merge, is hexadecimal;
  // digits alone are decimal, as the merge reads them without -x.
  const int got = read_polygon_fields(line, pos, field, held, DigitFlags::decimal, form);
  flags.take(form, in.line_number());
  if (held) problems.add(in, past_range);
  if (got < 9) {
    problems.add(in, "polygon line does not hold nine integers");
    return;
  }
  if (!is_blank(line.substr(pos)))
    problems.add(in, "polygon line holds text after its nine integers");
  check_indices(field + 1, nvert, "vertex", "vertices", in, problems);
  check_indices(field + 5, nnorm, "normal", "normals", in, problems);
}

// Checks the counts line and every polygon line the merge takes, and reads on past them to
// count every line present.
struct PolygonCheck {
  Problems& problems;
  PolygonCounts declared;
  long long counts_line = 0;
  FlagCensus flags;

  void count_line(std::string_view, const PolygonCounts& c, const ModelReader& ply_in) {
    declared = c;
    counts_line = ply_in.line_number();
    if (c.held) problems.add(ply_in, past_range);
    if (c.given < 3)
      problems.add(ply_in, "counts line does not hold three counts (vertices, normals, polygons)");
  }
  void vertex(std::string_view, const ModelReader&) {}
  void normal(std::string_view, const ModelReader&) {}
  void vertices(std::string_view, long long, const ModelReader&) {}  // the reader counts them
  void normals(std::string_view, long long, const ModelReader&) {}
  void polygon(std::string_view line, const ModelReader& ply_in) {
    check_polygon_line(line, declared.nvert, declared.nnorm, ply_in, flags, problems);
  }
  Next past_end(std::string_view, const ModelReader&) { return Next::go_on; }
};

}  // namespace

PolygonFileCounts check_polygon_file(ModelReader& ply_in, Problems& problems) {
  PolygonCheck check{problems, {}, 0, {}};
  const PolygonFileLines file = read_polygon_file(ply_in, check);
  // The merge's notice for the same file: the flags of digits alone that it reads in decimal
  // where the file's flags with letters say a merge wrote it.
  if (const FlagCensus& flags = check.flags; flags.ambiguous()) {
    const bool one = flags.digits == 1;
    problems.add(ply_in.name(), flags.first_line,
                 counted(flags.digits, "flag", "flags") +
                     " of digits alone from 10 up, in a file that also holds flags with letters: "
                     "the merge reads " +
                     (one ? "it" : "them") + " in decimal, with -x in hexadecimal");
  }
  PolygonFileCounts c;
  c.nvert = file.counts.nvert;
  c.nnorm = file.counts.nnorm;
  c.npoly = file.counts.npoly;
  if (ply_in.failed()) {
    report_cant_read(ply_in.name(), ply_in.error());
    problems.count_reported();
    return c;
  }
  c.read = true;
  if (!file.counts_read) {
    problems.add(ply_in, "no counts line");
    return c;
  }
  // Lines past the declared polygons are counted as polygons the file holds.
  const struct {
    int given;  // the counts line gave this count
    count_t declared, held;
    const char *one, *many;
  } kinds[] = {{1, c.nvert, file.vertices, "vertex", "vertices"},
               {2, c.nnorm, file.normals, "normal", "normals"},
               {3, c.npoly, add_counts(file.polygons, file.past_end), "polygon", "polygons"}};
  for (const auto& k : kinds) {
    if (file.counts.given < k.given || k.declared == k.held) continue;
    problems.add(ply_in.name(), check.counts_line,
                 "declares " + counted(k.declared, k.one, k.many) + ", but the file holds " +
                     std::to_string(k.held));
  }
  return c;
}

}  // namespace zum
