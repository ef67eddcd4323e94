#include "merge/groups.h"

#include "common/report.h"
#include "merge/polylist.h"
#include "model/groups.h"

namespace zum {

namespace {

// Appends one input's group records, their index lines rewritten, to the group scratch file.
struct GroupMerge {
  Run& run;
  Input& in;
  Writer& out;

  void count_line(std::string_view, const DeclaredCount& count, const ModelReader& grp_in) {
    in.ngrp = count.value;
    // The input's own group joins the count too.
    if (count.held || sum_held(in.ngrp, 1) || sum_held(run.grp_total, add_counts(in.ngrp, 1)))
      report_held(run, grp_in);
    in.grp_counted = true;
  }
  void header(std::string_view line, count_t, const ModelReader&) { out.line(line); }
  void index_line(std::string_view line, count_t, const ModelReader&) {
    rewrite_index_line(line, run.poly_total, out);
    out.put('\n');
  }
};

}  // namespace

void rewrite_index_line(std::string_view line, count_t poly_total, Writer& out) {
  // The own group of a first input without polygons, merged again: still the empty range
  // t-(t-1), where a scan would shift its 0 alone.
  if (const std::size_t range = first_empty_range(line); range != 0) {
    write_int(out, poly_total);
    out.put('-');
    write_wide(out, static_cast<__int128>(poly_total) - 1);
    out.write(line.substr(range));
    return;
  }
  std::size_t j = shift_polygon_list(line, poly_total, out);
  out.write(line.substr(j));
}

void merge_groups(ModelReader& grp_in, Run& run, Input& in) {
  GroupMerge merge{run, in, run.grp_tmp.out()};
  read_group_file(grp_in, merge);
}

void add_own_group(Run& run, std::string_view in_base, Input& in) {
  Writer& out = run.grp_tmp.out();
  out.write(in_base);
  out.write(" 1 ");
  write_int(out, in.npoly);
  out.put('\n');
  write_int(out, run.poly_total);
  out.put('-');
  write_wide(out, static_cast<__int128>(run.poly_total) + in.npoly - 1);
  out.put('\n');
  in.ngrp = add_counts(in.ngrp, 1);
}

bool write_group_file(Run& run, Writer& grp_out) {
  return write_counted_file(grp_out, "@GRP940102", "# Number of Group", run.grp_total,
                            "# Group list", run.grp_tmp);
}

}  // namespace zum
