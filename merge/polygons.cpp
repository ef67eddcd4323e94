#include "merge/polygons.h"

#include <string>

#include "common/report.h"
#include "merge/polygon_line.h"
#include "merge/records.h"
#include "model/polygons.h"

namespace zum {

bool plan_polygons(ModelReader& ply_in, Run& run, Input& in) {
  std::string_view line;
  PolygonCounts c;
  if (!read_polygon_head(ply_in, line, c)) return false;
  in.nvert = c.nvert;
  in.nnorm = c.nnorm;
  in.npoly = c.npoly;
  // The totals these counts join (when the input is done) head the merged file and shift every
  // later input: a count that takes one past the range is told on its line.
  if (c.held || sum_held(run.vert_total, in.nvert) || sum_held(run.norm_total, in.nnorm) ||
      sum_held(run.poly_total, in.npoly))
    report_held(run, ply_in);
  return true;
}

namespace {

// Takes the lines and does nothing with them: how far a section reaches is all that counts.
struct PolygonSkip {
  void vertex(std::string_view, const ModelReader&) {}
  void normal(std::string_view, const ModelReader&) {}
  void polygon(std::string_view, const ModelReader&) {}
  void vertices(std::string_view, long long, const ModelReader&) {}
  void normals(std::string_view, long long, const ModelReader&) {}
  void polygons(std::string_view, long long, const ModelReader&) {}
};

// Writes one input's vertices or normals as they are and its polygons rewritten into the
// merged numbering, telling the polygon lines that lack a field or hold a number at its limit.
struct PolygonWrite {
  Run& run;
  const Offsets& at;
  Writer& out;
  FlagCensus flags;

  void vertex(std::string_view line, const ModelReader&) { out.line(line); }
  void normal(std::string_view line, const ModelReader&) { out.line(line); }
  // Blocks of lines are copied as they are, in one write.
  void vertices(std::string_view block, long long, const ModelReader&) { out.write(block); }
  void normals(std::string_view block, long long, const ModelReader&) { out.write(block); }
  void polygon(std::string_view line, const ModelReader& ply_in) {
    bool held = false;
    FlagForm form;
    const bool nine = write_polygon_line(line, at.vert, at.norm, run.digit_flags, out, held, form);
    flags.take(form, ply_in.line_number());
    tell(ply_in.name(), ply_in.line_number(), nine, held);
  }
  void polygons(std::string_view block, long long count, const ModelReader& ply_in) {
    const long long first = ply_in.line_number() - count + 1;
    write_polygon_lines(block, at.vert, at.norm, run.digit_flags, out, flags, first,
                        [&](long long index, bool nine, bool held) {
                          tell(ply_in.name(), first + index, nine, held);
                        });
  }
  // Plain lines straight from the reader's buffer: none of them is told.
  std::size_t polygons_in_place(std::string_view waiting, long long& count,
                                const ModelReader& ply_in) {
    return write_plain_polygon_lines(waiting, at.vert, at.norm, run.digit_flags, out, count, flags,
                                     ply_in.line_number() + 1);
  }
  void tell(const std::string& file, long long number, bool nine, bool held) {
    run.warned = run.warned || held || !nine;
    if (held) report_held(file, number);
    if (!nine) {
      report({file, ":", std::to_string(number),
              ": polygon line does not hold nine integers; the missing ones are written as 0"});
    }
  }
  // Read in decimal, the flags of digits alone of a file that a merge wrote may not be what
  // that merge meant: said once, at the first of them.
  void tell_ambiguous_flags(const std::string& file) {
    if (run.digit_flags != DigitFlags::decimal || !flags.ambiguous()) return;
    const bool one = flags.digits == 1;
    report({file, ":", std::to_string(flags.first_line), ": ", std::to_string(flags.digits),
            one ? " flag" : " flags",
            " of digits alone from 10 up, in a file that also holds flags with letters, read in "
            "decimal; -x reads ",
            one ? "it" : "them", " in hexadecimal"});
    run.warned = true;
  }
};

constexpr count_t Input::*declared[] = {&Input::nvert, &Input::nnorm, &Input::npoly};

// Every input's lines of one section, in the order of the inputs.
bool write_section(Run& run, OutputPass& pass, PolygonSection section, Writer& out) {
  for (PlannedInput& in : run.inputs) {
    PolygonWrite write{run, in.at, out, {}};
    read_records(pass, in.ply, [&](ModelReader& ply_in) {
      read_polygon_section(ply_in, section, in.counts.*declared[static_cast<int>(section)], write);
      if (section == PolygonSection::polygons) write.tell_ambiguous_flags(ply_in.name());
    });
    if (out.failed()) return false;
  }
  return true;
}

}  // namespace

void skip_polygons(ModelReader& ply_in, const Input& in) {
  PolygonSkip skip;
  for (PolygonSection section :
       {PolygonSection::vertices, PolygonSection::normals, PolygonSection::polygons}) {
    const count_t n = in.*declared[static_cast<int>(section)];
    if (read_polygon_section(ply_in, section, n, skip) < n) return;
  }
}

bool write_polygon_file(Run& run, OutputPass& pass, Writer& ply_out) {
  ply_out.line("@PLY940102");
  ply_out.line("# Number of Items");
  write_int(ply_out, run.vert_total);
  ply_out.put(' ');
  write_int(ply_out, run.norm_total);
  ply_out.put(' ');
  write_int(ply_out, run.poly_total);
  ply_out.put('\n');
  ply_out.line("# Vertex");
  if (!write_section(run, pass, PolygonSection::vertices, ply_out)) return false;
  ply_out.line("# Normal");
  if (!write_section(run, pass, PolygonSection::normals, ply_out)) return false;
  ply_out.line("# Polygon");
  return write_section(run, pass, PolygonSection::polygons, ply_out);
}

}  // namespace zum
