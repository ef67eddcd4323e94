#pragma once
// Checking one model: its description file and the polygon, material and group files it names,
// read as the merge reads them.
#include <string>
#include <string_view>

#include "check/problems.h"

namespace zum {

enum class Verdict { consistent = 0, problems = 1, unreadable = 2 };

// Checks the model named `name` as on the merge's command line: its description file is the
// name with its extension replaced by ".zum". Problems go to `problems`; a description file
// that can't be opened or read is reported on the error stream and is `unreadable`.
Verdict check_model(std::string_view name, Problems& problems);

// The description file that check_model opens for `name`.
std::string description_file(std::string_view name);

}  // namespace zum
