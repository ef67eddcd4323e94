#pragma once
// The problems found in models: one line each, "file:line: message", the form editors and build
// tools understand.
#include <functional>
#include <string>
#include <string_view>

#include "model/lines.h"
#include "model/numbers.h"

namespace zum {

class Problems {
 public:
  using Sink = std::function<void(std::string_view line)>;

  // Without a sink, problems are only counted.
  explicit Problems(Sink sink = {}) : sink_(std::move(sink)) {}

  void add(std::string_view file, long long line, std::string_view message);
  // At the line `in` read last, or at its last line once it is read to the end.
  void add(const ModelReader& in, std::string_view message);
  // A problem already reported on the error stream, such as a failed read: counted only.
  void count_reported() { ++count_; }

  long long count() const { return count_; }

 private:
  Sink sink_;
  long long count_ = 0;
};

// A number the merge holds at the limit of the 64-bit range: a count, NTEX= or a polygon-line
// field past it, or a count that the merge's own additions take past it.
inline constexpr std::string_view past_range =
    "number past the 64-bit range; the merge holds it at its limit";

// The count line that opens a material or group file: its first data line, whatever it holds.
struct CountLine {
  bool seen = false;   // the first data line has been taken
  bool given = false;  // it began with a number, as the merge's conversion needs
  long long line = 0;
  count_t value = 0;

  // `added` is what the merge adds to the count of its own: the model's own group.
  void take(const DeclaredCount& count, const ModelReader& in, Problems& problems,
            count_t added = 0);
  // Once the file is read: a missing count line, or a declared count other than `found`.
  void check_end(count_t found, std::string_view one, std::string_view many, const ModelReader& in,
                 Problems& problems) const;
};

// "1 vertex", "8 vertices".
std::string counted(count_t n, std::string_view one, std::string_view many);
// A name between single quotes, control characters written as \xNN so that trailing blanks and
// carriage returns show.
std::string quoted(std::string_view name);

}  // namespace zum
