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

std::string usage_text(std::string_view progname, std::span<const OptionText> options,
                       std::string_view operands) {
  std::string text = "usage: ";
  text.append(progname);
  for (const OptionText& o : options) text.append(" ").append(o.usage);
  text.append(" ").append(operands).append("\n");
  return text;
}

std::string help_text(std::span<const OptionText> options) {
  std::string text;
  for (const OptionText& o : options) text.append(o.help).append("\n");
  return text;
}

void report_out_of_memory() { std::fputs("out of memory\n", stderr); }

}  // namespace zum
