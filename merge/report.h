#pragma once
// Messages on the standard error stream: one line each, written whole.
#include <initializer_list>
#include <string_view>

#include "common/writer.h"
#include "merge/lines.h"

namespace zum {

void report(std::initializer_list<std::string_view> parts);
// "<file>:<line>: number past the 64-bit range; held at its limit", for the line `in` read last:
// a number of it, or a total it adds to, did not fit and was held at the limit of the range.
void report_held(const ModelReader& in);
// The C library's error report for a name: the name, ": ", the system's text for `error`.
void report_error(std::string_view name, int error);
// "can't write <name>: <reason>" for a writer whose output failed.
void report_write_failure(const Writer& w);

}  // namespace zum
