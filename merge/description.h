#pragma once
// The model description file: the keywords naming the model's files, and its texture list.
#include <string_view>

#include "merge/run.h"
#include "model/lines.h"

namespace zum {

// The keywords of a description line in the order they are tried: the first that begins the
// line, compared without regard to case, decides what the line is. The first three name the
// model's polygon, material and group files.
enum class Keyword { ply, mat, grp, ntex, tex, none };

Keyword find_keyword(std::string_view line);
// "PLY=", "MAT=", "GRP=", "NTEX=", "TEX[" as the merged description writes them.
std::string_view keyword_tag(Keyword k);
// What follows the keyword: a file name exactly as written, or the texture count's text.
inline std::string_view keyword_value(std::string_view line, Keyword k) {
  return line.substr(keyword_tag(k).size());
}

// Reads one input's description file to its end or its early stop: merges the polygon,
// material and group files it names and appends its textures to the texture scratch file.
void read_description(ModelReader& zum_in, Run& run, Input& in);

}  // namespace zum
