#pragma once
// The material file merged: its records rewritten into the merged numbering.
#include <string_view>

#include "common/writer.h"
#include "merge/run.h"
#include "model/lines.h"

namespace zum {

// Writes one material record with its polygon list shifted by `poly_total` and, for the
// textured types T, D and H, its texture index shifted by `tex_total`. No newline is written.
void rewrite_material(std::string_view line, count_t poly_total, count_t tex_total, Writer& out);

// Reads the count line into `in`; false when the file has none.
bool plan_materials(ModelReader& mat_in, Run& run, Input& in);
// Reads the records after the count line as the write pass reads them, doing nothing with them.
void skip_materials(ModelReader& mat_in, const Input& in);
// Writes the merged material file: the header with the total, then every input's records.
bool write_material_file(Run& run, OutputPass& pass, Writer& mat_out);

}  // namespace zum
