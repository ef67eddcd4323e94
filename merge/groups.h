#pragma once
// The group file merged: its records with their index lines rewritten into the merged
// numbering, and one group more for each input.
#include <string_view>

#include "common/writer.h"
#include "merge/run.h"
#include "model/lines.h"

namespace zum {

// Writes an index line with its polygon list shifted by `poly_total`; the empty range "0--1"
// becomes the empty range poly_total-(poly_total-1). No newline is written.
void rewrite_index_line(std::string_view line, count_t poly_total, Writer& out);

void merge_groups(ModelReader& grp_in, Run& run, Input& in);
// Appends the own group of the input whose base name is `in_base`, holding all its polygons.
void add_own_group(Run& run, std::string_view in_base, Input& in);
bool write_group_file(Run& run, Writer& grp_out);

}  // namespace zum
