#pragma once
// Messages on the standard error stream: one line each, written whole.
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "common/writer.h"

namespace zum {

// One message: the parts, then a newline, written at once.
void report_to(std::FILE* stream, std::initializer_list<std::string_view> parts);
// A message on the error stream.
void report(std::initializer_list<std::string_view> parts);
// The C library's error report for a name: the name, ": ", the system's text for `error`.
void report_error(std::string_view name, int error);
// "can't write <name>: <reason>" for a writer whose output failed.
void report_write_failure(const Writer& w);

}  // namespace zum
