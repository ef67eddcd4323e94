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

void report_held(std::string_view file, long long line) {
  report({file, ":", std::to_string(line), ": number past the 64-bit range; held at its limit"});
}

void report_cant_open(std::string_view name) { report({"can't open ", name}); }

void report_cant_open(std::string_view name, int error) {
  report({"can't open ", name, ": ", std::strerror(error)});
}

void report_open_failure(std::string_view name, int error) {
  report_cant_open(name);
  report_error(name, error);
}

void report_cant_read(std::string_view name, int error) {
  report({"can't read ", name, ": ", std::strerror(error)});
}

void report_cant_write(std::string_view name, int error) {
  report({"can't write ", name, ": ", std::strerror(error)});
}

void report_write_failure(const Writer& w) { report_cant_write(w.name(), w.error()); }

void report_unknown_option(std::string_view word) { report({"unknown option '", word, "'"}); }

void report_out_of_memory() { std::fputs("out of memory\n", stderr); }

}  // namespace zum
