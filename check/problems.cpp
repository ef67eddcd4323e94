/*
 * Problems counts every problem and, only when it has a sink, writes it as "file:line: message".
 * counted and quoted build pieces of messages. CountLine keeps a material or group file's first
 * data line on take, and check_end compares it with the records found once the file is read.
 */
#include "check/problems.h"

#include <algorithm>

namespace zum {

void Problems::add(std::string_view file, long long line, std::string_view message) {
  // Counted before the sink test, so -q still sets the exit status.
  ++count_;
  if (!sink_) return;
  std::string text(file);
  text += ':';
  text += std::to_string(line);
  text += ": ";
  text += message;
  sink_(text);
}

void Problems::add(const ModelReader& in, std::string_view message) {
  // An empty file has no line to point at: its first one stands for it.
  add(in.name(), std::max(in.line_number(), 1LL), message);
}

// Only 1 takes the singular: 0 gives "0 textures".
std::string counted(count_t n, std::string_view one, std::string_view many) {
  std::string text = std::to_string(n);
  text += ' ';
  text += n == 1 ? one : many;
  return text;
}

std::string quoted(std::string_view name) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string text = "'";
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    // A carriage return comes out as \x0d, DEL as \x7f; bytes from 0x80 up are copied as they are.
    if (u < 0x20 || u == 0x7f) {
      text += "\\x";
      text += hex[u >> 4];
      text += hex[u & 15];
    } else {
      text += c;
    }
  }
  text += '\'';
  return text;
}

void CountLine::take(const DeclaredCount& count, const ModelReader& in, Problems& problems,
                     count_t added) {
  given = count.given;
  value = count.value;
  line = in.line_number();
  seen = true;
  if (!given) {
    problems.add(in, "count line does not begin with a number");
    return;
  }
  bool held = count.held;
  add_counts(value, added, held);
  if (held) problems.add(in, past_range);
}

void CountLine::check_end(count_t found, std::string_view one, std::string_view many,
                          const ModelReader& in, Problems& problems) const {
  if (!seen) {
    problems.add(in, "no count line");
  } else if (given && value != found) {
    problems.add(
        in.name(), line,
        "declares " + counted(value, one, many) + ", but the file holds " + std::to_string(found));
  }
}

}  // namespace zum
