/*
 * Joins each message's parts into one string and writes it, newline included, to standard error in
 * a single fwrite call; the helpers build the held-number, system-error and write-failure
 * messages.
 */
#include "merge/report.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace zum {

void report(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view p : parts) text.append(p);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void report_held(const ModelReader& in) {
  report({in.name(), ":", std::to_string(in.line_number()),
          ": number past the 64-bit range; held at its limit"});
}

void report_error(std::string_view name, int error) { report({name, ": ", std::strerror(error)}); }

void report_write_failure(const Writer& w) {
  report({"can't write ", w.name(), ": ", std::strerror(w.error())});
}

}  // namespace zum
