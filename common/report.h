#pragma once
// Messages on the standard error stream: one line each, written whole.
#include <initializer_list>
#include <string_view>

#include "common/writer.h"

namespace zum {

void report(std::initializer_list<std::string_view> parts);
// The C library's error report for a name: the name, ": ", the system's text for `error`.
void report_error(std::string_view name, int error);
// "can't write <name>: <reason>" for a writer whose output failed.
void report_write_failure(const Writer& w);

}  // namespace zum
