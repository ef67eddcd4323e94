#pragma once
// File names of a model and the opening of its files.
#include <string>
#include <string_view>

#include "common/system.h"
#include "common/writer.h"
#include "model/lines.h"

namespace zum {

// The name without the last "." of its last component (the text after the last "/", on Windows
// after the last "/" or "\\" and after a drive prefix) and what follows it; a name whose last
// component has no dot comes back unchanged.
std::string basename(std::string_view s);
// `org_name`, ".", `ext`; `org_name` alone when `ext` is null.
std::string fullname(std::string_view org_name, const char* ext);

// Opens an input file for reading: read only, never created, and not a directory. Returns the
// descriptor, or -1 with the system's error number in `error`; reports nothing.
int open_input(const std::string& name, int& error);

// Open an input file (read only, never created) named fullname(base, ext), or make the new file
// `staged` that will replace the output file of that name when committed, for `s` to write. A
// failed open returns false with the system's error number in `error`.
bool in_open(ModelReader& s, std::string_view base, const char* ext, int& error);
bool out_open(Writer& s, StagedFile& staged, std::string_view base, const char* ext, int& error);

}  // namespace zum
