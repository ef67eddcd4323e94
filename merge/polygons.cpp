#include "merge/polygons.h"

#include <string>

#include "common/report.h"
#include "merge/polygon_line.h"
#include "model/polygons.h"

namespace zum {

namespace {

// Appends one input's vertices, normals and polygons, the polygons rewritten, to the scratch
// files.
struct PolygonMerge {
  Run& run;
  Input& in;
  FlagCensus flags;

  void count_line(std::string_view, const PolygonCounts& c, const ModelReader& ply_in) {
    in.nvert = c.nvert;
    in.nnorm = c.nnorm;
    in.npoly = c.npoly;
    // The totals these counts join (when the input is done) head the merged file and shift every
    // later input: a count that takes one past the range is told on its line.
    if (c.held || sum_held(run.vert_total, in.nvert) || sum_held(run.norm_total, in.nnorm) ||
        sum_held(run.poly_total, in.npoly))
      report_held(run, ply_in);
  }
  void vertex(std::string_view line, const ModelReader&) { run.vert_tmp.out().line(line); }
  void normal(std::string_view line, const ModelReader&) { run.norm_tmp.out().line(line); }
  // Blocks of lines are copied as they are, in one write.
  void vertices(std::string_view block, long long, const ModelReader&) {
    run.vert_tmp.out().write(block);
  }
  void normals(std::string_view block, long long, const ModelReader&) {
    run.norm_tmp.out().write(block);
  }
  void polygon(std::string_view line, const ModelReader& ply_in) {
    bool held = false;
    FlagForm form;
    const bool nine = write_polygon_line(line, run.vert_total, run.norm_total, run.digit_flags,
                                         run.poly_tmp.out(), held, form);
    flags.take(form, ply_in.line_number());
    tell(ply_in.name(), ply_in.line_number(), nine, held);
  }
  void polygons(std::string_view block, long long count, const ModelReader& ply_in) {
    const long long first = ply_in.line_number() - count + 1;
    write_polygon_lines(block, run.vert_total, run.norm_total, run.digit_flags, run.poly_tmp.out(),
                        flags, first, [&](long long index, bool nine, bool held) {
                          tell(ply_in.name(), first + index, nine, held);
                        });
  }
  void tell(const std::string& file, long long number, bool nine, bool held) {
    run.warned = run.warned || held || !nine;
    if (held) report_held(file, number);
    if (!nine) {
      report({file, ":", std::to_string(number),
              ": polygon line does not hold nine integers; the missing ones are written as 0"});
    }
  }
  Next past_end(std::string_view, const ModelReader&) {
    return Next::stop;  // data lines after the last declared polygon are not read
  }
};

}  // namespace

void merge_polygons(ModelReader& ply_in, Run& run, Input& in) {
  PolygonMerge merge{run, in, {}};
  read_polygon_file(ply_in, merge);
  // Read in decimal, the flags of digits alone of a file that a merge wrote may not be what
  // that merge meant: said once, at the first of them.
  const FlagCensus& flags = merge.flags;
  if (run.digit_flags == DigitFlags::decimal && flags.ambiguous()) {
    const bool one = flags.digits == 1;
    report({ply_in.name(), ":", std::to_string(flags.first_line), ": ",
            std::to_string(flags.digits), one ? " flag" : " flags",
            " of digits alone from 10 up, in a file that also holds flags with letters, read in "
            "decimal; -x reads ",
            one ? "it" : "them", " in hexadecimal"});
    run.warned = true;
  }
}

bool write_polygon_file(Run& run, Writer& ply_out) {
  ply_out.line("@PLY940102");
  ply_out.line("# Number of Items");
  write_int(ply_out, run.vert_total);
  ply_out.put(' ');
  write_int(ply_out, run.norm_total);
  ply_out.put(' ');
  write_int(ply_out, run.poly_total);
  ply_out.put('\n');
  ply_out.line("# Vertex");
  if (!run.vert_tmp.copy_to(ply_out)) return false;
  ply_out.line("# Normal");
  if (!run.norm_tmp.copy_to(ply_out)) return false;
  ply_out.line("# Polygon");
  return run.poly_tmp.copy_to(ply_out);
}

}  // namespace zum
