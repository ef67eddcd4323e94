#include "merge/groups.h"

#include <cstdio>
#include <string>

#include "merge/polylist.h"
#include "merge/report.h"

namespace zum {

GroupHeader scan_group_header(std::string_view header) {
  GroupHeader h;
  std::size_t k = header.size();  // bytes not yet passed by the backward scan
  while (k > 0 && is_space(header[k - 1])) --k;
  h.last_end = k;
  while (k > 0 && is_digit(header[k - 1])) --k;
  h.last_begin = k;
  while (k > 0 && is_space(header[k - 1])) --k;
  h.count_end = k;
  while (k > 0 && is_digit(header[k - 1])) --k;
  h.count_begin = k;
  return h;
}

count_t index_line_count(std::string_view header) {
  const std::size_t k = scan_group_header(header).count_begin;
  return leading_int(header.substr(k > 0 ? k - 1 : 0), 0);
}

void rewrite_index_line(std::string_view line, count_t poly_total, Writer& out) {
  std::size_t j = shift_polygon_list(line, poly_total, out);
  out.write(line.substr(j));
}

void merge_groups(ModelReader& grp_in, Run& run, Input& in) {
  bool virgin = true;
  count_t nline = 0;     // index lines the current record announces
  count_t line_cnt = 0;  // index lines of the current record taken so far
  std::string_view line;
  Writer& out = run.grp_tmp.out();
  // The declared number of groups does not limit the reading: every record is merged.
  while (grp_in.next(line)) {
    if (virgin) {
      bool held = false;
      in.ngrp = leading_int(line, in.ngrp, held);
      // The input's own group joins the count too.
      add_counts(run.grp_total, add_counts(in.ngrp, 1, held), held);
      if (held) report_held(grp_in);
      in.grp_counted = true;
      virgin = false;
      nline = 0;
    } else if (nline <= 0) {
      nline = index_line_count(line);
      line_cnt = 0;
      out.line(line);
      ++run.grp_lines;
    } else {
      rewrite_index_line(line, run.poly_total, out);
      out.put('\n');
      ++run.grp_lines;
      if (++line_cnt >= nline) nline = line_cnt = 0;
    }
  }
}

void add_own_group(Run& run, Input& in, bool verbose) {
  if (verbose) {
    std::string notice = "new group '" + run.in_base + "' created.\n";
    std::fwrite(notice.data(), 1, notice.size(), stdout);
  }
  Writer& out = run.grp_tmp.out();
  out.write(run.in_base);
  out.write(" 1 ");
  write_int(out, in.npoly);
  out.put('\n');
  write_int(out, run.poly_total);
  out.put('-');
  write_wide(out, static_cast<__int128>(run.poly_total) + in.npoly - 1);
  out.put('\n');
  run.grp_lines += 2;
  in.ngrp = add_counts(in.ngrp, 1);
}

bool write_group_file(Run& run, Writer& grp_out) {
  return write_counted_file(grp_out, "@GRP940102", "# Number of Group", run.grp_total,
                            "# Group list", run.grp_tmp);
}

}  // namespace zum
