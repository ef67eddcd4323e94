#include "merge/groups.h"

#include "common/report.h"
#include "merge/polylist.h"
#include "merge/records.h"
#include "model/groups.h"

namespace zum {

namespace {

// Writes one input's group records, their index lines rewritten, or, with no writer, reads past
// them.
struct GroupWrite {
  const Offsets& at;
  Writer* out;

  void header(std::string_view line, count_t, const ModelReader&) {
    if (out != nullptr) out->line(line);
  }
  void index_line(std::string_view line, count_t, const ModelReader&) {
    if (out == nullptr) return;
    rewrite_index_line(line, at.poly, *out);
    out->put('\n');
  }
};

// The own group of the input whose base name is `in_base`, holding all its polygons.
void write_own_group(const PlannedInput& in, Writer& out) {
  out.write(in.base);
  out.write(" 1 ");
  write_int(out, in.counts.npoly);
  out.put('\n');
  write_int(out, in.at.poly);
  out.put('-');
  write_wide(out, static_cast<__int128>(in.at.poly) + in.counts.npoly - 1);
  out.put('\n');
}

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

bool plan_groups(ModelReader& grp_in, Run& run, Input& in) {
  std::string_view line;
  DeclaredCount count;
  if (!read_count_head(grp_in, line, count)) return false;
  in.ngrp = count.value;
  // The input's own group joins the count too.
  if (count.held || sum_held(in.ngrp, 1) || sum_held(run.grp_total, add_counts(in.ngrp, 1)))
    report_held(run, grp_in);
  in.grp_counted = true;
  return true;
}

void skip_groups(ModelReader& grp_in, const Input&) {
  const Offsets none;
  GroupWrite skip{none, nullptr};
  read_group_records(grp_in, skip);
}

void count_own_group(Input& in) { in.ngrp = add_counts(in.ngrp, 1); }

bool write_group_file(Run& run, OutputPass& pass, Writer& grp_out) {
  write_counted_head(grp_out, "@GRP940102", "# Number of Group", run.grp_total, "# Group list");
  for (PlannedInput& in : run.inputs) {
    GroupWrite write{in.at, &grp_out};
    read_records(pass, in.grp, [&](ModelReader& grp_in) { read_group_records(grp_in, write); });
    write_own_group(in, grp_out);
    if (grp_out.failed() || pass.stopped()) return false;
  }
  return true;
}

}  // namespace zum
