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

// Reads the count line into `in`; false when the file has none.
bool plan_groups(ModelReader& grp_in, Run& run, Input& in);
// Reads the records after the count line as the write pass reads them, doing nothing with them.
void skip_groups(ModelReader& grp_in, const Input& in);
// Counts the own group of an input into `in`, once its group file, if any, is planned.
void count_own_group(Input& in);
// Writes the merged group file: the header with the total, then every input's records and its
// own group, holding all its polygons.
bool write_group_file(Run& run, OutputPass& pass, Writer& grp_out);

}  // namespace zum
