#pragma once
// Messages: one line each, written whole. Every text the tools repeat is made here, once.
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/writer.h"

namespace zum {

// Messages held back, in the order made, by work done beside other work whose messages must come
// first: told together once that is done, or dropped with the list.
class HeldMessages {
 public:
  void hold(std::initializer_list<std::string_view> parts);
  // Writes them on the error stream, in order; none is held after.
  void tell();

 private:
  std::vector<std::string> texts_;
};

// One message: the parts, then a newline, written at once.
void report_to(std::FILE* stream, std::initializer_list<std::string_view> parts);
// A message on the error stream, or into `held` when there is one.
void report(std::initializer_list<std::string_view> parts, HeldMessages* held = nullptr);
// The C library's error report for a name: the name, ": ", the system's text for `error`.
void report_error(std::string_view name, int error);
// "can't open <name>", and "can't open <name>: <reason>".
void report_cant_open(std::string_view name);
void report_cant_open(std::string_view name, int error);
// "can't open <name>", then the system's report: "<name>: <reason>".
void report_open_failure(std::string_view name, int error);
// "can't read <name>: <reason>".
void report_cant_read(std::string_view name, int error, HeldMessages* held = nullptr);
// "can't write <name>: <reason>", and the same for a writer whose output failed.
void report_cant_write(std::string_view name, int error, HeldMessages* held = nullptr);
void report_write_failure(const Writer& w, HeldMessages* held = nullptr);
// "<file>:<line>: number past the 64-bit range; held at its limit": a number of that line, or
// a total it adds to, did not fit and was held at the limit of the range.
void report_held(std::string_view file, long long line);
// "unknown option '<word>'".
void report_unknown_option(std::string_view word);
// One option of a tool, as its usage line and its help show it: the usage word ("[-o basename]")
// and the help line ("-o filename: name the output ZUM file"). Each tool keeps one table of them,
// from which both texts are made, and which its manual page must list.
struct OptionText {
  std::string_view usage;
  std::string_view help;
};
// "usage: <progname> <each usage word> <operands>", newline ended.
std::string usage_text(std::string_view progname, std::span<const OptionText> options,
                       std::string_view operands);
// The help lines of the options, each newline ended.
std::string help_text(std::span<const OptionText> options);

// "out of memory", written without asking for any.
void report_out_of_memory();

}  // namespace zum
