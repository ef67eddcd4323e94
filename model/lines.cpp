/*
 * Applies the model files' line rule over a LineReader: attach reads a file from its start and
 * records its identity, while resume reads a saved span of a borrowed descriptor, with read-ahead.
 * next_from is next's slow path; the count-line helpers parse a file's first data line.
 */
#include "model/lines.h"

#include "model/numbers.h"

namespace zum {

void ModelReader::attach(int fd, std::string name) {
  lines_ = std::make_unique<LineReader>(fd);
  name_ = std::move(name);
  id_ = file_id(fd);
  error_ = 0;
}

void ModelReader::resume(int fd, std::string name, const Span& span, Spooler* ahead) {
  lines_ = std::make_unique<LineReader>(fd, false, CarriageReturns::end_lines, span);
  lines_->read_ahead(ahead);
  name_ = std::move(name);
  id_ = {};
  error_ = 0;
}

int ModelReader::release() {
  if (!lines_) return -1;
  const int fd = lines_->release();
  lines_.reset();
  return fd;
}

bool ModelReader::next_from(LineReader::Status status, std::string_view raw,
                            std::string_view& line) {
  // The first status is the one next() already read; each skipped line then reads on to the next.
  for (;; status = lines_->next(raw)) {
    if (status == LineReader::Status::end) return false;
    if (status == LineReader::Status::error) {
      error_ = lines_->error();
      return false;
    }
    std::size_t i = 0;
    while (i < raw.size() && is_space(raw[i])) ++i;
    // A line of white space alone is skipped like an empty one.
    if (i == raw.size()) continue;
    char first = raw[i];
    if (first == '#' || first == '@' || first == '\0') continue;
    line = raw.substr(i);
    return true;
  }
}

bool starts_with_keyword(std::string_view line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    char a = line[i], b = keyword[i];
    // Only ASCII letters are folded to upper case; any other byte must match exactly.
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

DeclaredCount read_count_line(std::string_view line) {
  DeclaredCount count;
  std::size_t pos = 0;
  count.given = read_int(line, pos, count.value, count.held);
  return count;
}

bool read_count_head(ModelReader& in, std::string_view& line, DeclaredCount& count) {
  if (!in.next(line)) return false;
  count = read_count_line(line);
  return true;
}

}  // namespace zum
