#pragma once
// The model description file: the keywords naming the model's files, its textures, and where
// its reading stops early.
#include <concepts>
#include <string>
#include <string_view>

#include "model/lines.h"
#include "model/names.h"
#include "model/numbers.h"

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

// Reads a description file to its end or to its early stop, handing each keyword line to
// `visit` together with `zum_in`, which tells the file's name and the line's number:
//   visit.file(k, file, zum_in)          the first PLY=, MAT= or GRP= line (k = ply, mat,
//                                        grp), its file opened as `file`, a ModelReader
//   visit.second_file(k, line, zum_in)   a later one of the same keyword: it is ignored
//   visit.unnamed_file(k, zum_in)        one that names no file: the reading stops
//   visit.unopened_file(k, name, error, zum_in)
//                                        one whose file can't be opened, with the system's
//                                        error number: the reading stops
//   visit.texture_count(ntex, held, zum_in)
//                                        NTEX=: its number, 0 without digits; `held` when it
//                                        was past the 64-bit range and is held at its limit
//   visit.texture(name, zum_in)          TEX[: the texture's name, after the line's first "="
//   visit.texture_without_name(line, zum_in)
//                                        TEX[ without "=": no texture
// Other data lines are no entry. Returns false when the reading stopped early.
template <typename V>
concept DescriptionVisitor = requires(V& visit, Keyword k, ModelReader& file, std::string_view line,
                                      const std::string& name, int error, count_t ntex, bool held,
                                      const ModelReader& zum_in) {
  visit.file(k, file, zum_in);
  visit.second_file(k, line, zum_in);
  visit.unnamed_file(k, zum_in);
  visit.unopened_file(k, name, error, zum_in);
  visit.texture_count(ntex, held, zum_in);
  visit.texture(line, zum_in);
  visit.texture_without_name(line, zum_in);
};

template <DescriptionVisitor Visitor>
bool read_description(ModelReader& zum_in, Visitor& visit) {
  bool named[3] = {};  // by keyword: its file was opened, and stands
  std::string_view line;
  while (zum_in.next(line)) {
    const Keyword k = find_keyword(line);
    switch (k) {
      case Keyword::ply:
      case Keyword::mat:
      case Keyword::grp: {
        bool& seen = named[static_cast<int>(k)];
        if (seen) {
          visit.second_file(k, line, zum_in);
          break;
        }
        const std::string name(keyword_value(line, k));
        if (name.empty()) {
          visit.unnamed_file(k, zum_in);
          return false;
        }
        int error = 0;
        const int fd = open_input(name, error);
        if (fd < 0) {
          visit.unopened_file(k, name, error, zum_in);
          return false;
        }
        seen = true;
        ModelReader file;
        file.attach(fd, name);
        visit.file(k, file, zum_in);
        break;
      }
      case Keyword::ntex: {
        bool held = false;
        const count_t ntex = leading_int(keyword_value(line, k), 0, held);
        visit.texture_count(ntex, held, zum_in);
        break;
      }
      case Keyword::tex:
        if (const std::size_t eq = line.find('='); eq == std::string_view::npos)
          visit.texture_without_name(line, zum_in);
        else
          visit.texture(line.substr(eq + 1), zum_in);
        break;
      case Keyword::none:
        break;  // a line with no keyword is ignored
    }
  }
  return true;
}

}  // namespace zum
