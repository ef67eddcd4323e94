#include "common/report.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace zum {

void report_to(std::FILE* stream, std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view p : parts) text.append(p);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stream);
}

void report(std::initializer_list<std::string_view> parts) { report_to(stderr, parts); }

void report_error(std::string_view name, int error) { report({name, ": ", std::strerror(error)}); }

void report_write_failure(const Writer& w) {
  report({"can't write ", w.name(), ": ", std::strerror(w.error())});
}

}  // namespace zum
