/*
 * Builds each message as one newline-ended string from its parts and writes it with a single
 * fwrite, either on stderr at once or into a HeldMessages list that tell() later writes out in
 * order. The report_* helpers put fixed wording around a name and error_text(error), and all of
 * them go through report, though only some pass `held` on. usage_text and help_text build both
 * option texts from one OptionText table.
 */
#include "common/report.h"

#include <cstdio>
#include <string>

#include "common/system.h"

namespace zum {

namespace {

// Parts are joined with no separator, so callers supply their own ": " and spaces; one string per
// message lets one fwrite write the whole line.
std::string message(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view p : parts) text.append(p);
  text.push_back('\n');
  return text;
}

}  // namespace

void HeldMessages::hold(std::initializer_list<std::string_view> parts) {
  texts_.push_back(message(parts));
}

void HeldMessages::tell() {
  for (const std::string& text : texts_) std::fwrite(text.data(), 1, text.size(), stderr);
  // Clearing after writing means a second tell() writes nothing until more is held.
  texts_.clear();
}

void report_to(std::FILE* stream, std::initializer_list<std::string_view> parts) {
  const std::string text = message(parts);
  std::fwrite(text.data(), 1, text.size(), stream);
}

void report(std::initializer_list<std::string_view> parts, HeldMessages* held) {
  if (held != nullptr) {
    held->hold(parts);
  } else {
    report_to(stderr, parts);
  }
}

void report_error(std::string_view name, int error) { report({name, ": ", error_text(error)}); }

void report_held(std::string_view file, long long line) {
  report({file, ":", std::to_string(line), ": number past the 64-bit range; held at its limit"});
}

void report_cant_open(std::string_view name) { report({"can't open ", name}); }

void report_cant_open(std::string_view name, int error) {
  report({"can't open ", name, ": ", error_text(error)});
}

void report_open_failure(std::string_view name, int error) {
  // Two lines: for name "a.zum", first "can't open a.zum", then "a.zum: <reason>".
  report_cant_open(name);
  report_error(name, error);
}

void report_cant_read(std::string_view name, int error, HeldMessages* held) {
  report({"can't read ", name, ": ", error_text(error)}, held);
}

void report_cant_write(std::string_view name, int error, HeldMessages* held) {
  report({"can't write ", name, ": ", error_text(error)}, held);
}

void report_write_failure(const Writer& w, HeldMessages* held) {
  report_cant_write(w.name(), w.error(), held);
}

void report_unknown_option(std::string_view word) { report({"unknown option '", word, "'"}); }

std::string usage_text(std::string_view progname, std::span<const OptionText> options,
                       std::string_view operands) {
  std::string text = "usage: ";
  text.append(progname);
  // Each usage word gets a leading space, so two options give "usage: prog [-a] [-b] operands".
  for (const OptionText& o : options) text.append(" ").append(o.usage);
  text.append(" ").append(operands).append("\n");
  return text;
}

std::string help_text(std::span<const OptionText> options) {
  std::string text;
  for (const OptionText& o : options) text.append(o.help).append("\n");
  return text;
}

// A literal through fputs builds no std::string, so nothing here asks for memory.
void report_out_of_memory() { std::fputs("out of memory\n", stderr); }

}  // namespace zum
