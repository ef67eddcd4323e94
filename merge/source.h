#pragma once
// Where the write pass reads an input file's records: the file itself, kept open since the plan
// read its count line, or the copy of its bytes that the plan made of a file that can't be read
// twice (a pipe, a device, or one file more than the descriptor limit lets the run keep open).
#include <string>

#include "common/line_reader.h"
#include "common/system.h"
#include "model/lines.h"

namespace zum {

class RecordSource {
 public:
  RecordSource() = default;
  ~RecordSource();
  RecordSource(RecordSource&& other) noexcept;
  RecordSource& operator=(RecordSource&& other) noexcept;
  RecordSource(const RecordSource&) = delete;
  RecordSource& operator=(const RecordSource&) = delete;

  // The file `fd`, which it then owns, read again from `span`; `stamp` is what it was at the
  // plan, which it must still be.
  void keep(int fd, std::string name, const Span& span, const FileStamp& stamp);
  // The file's bytes copied into the scratch file `fd` (not owned): its records lie in `span`.
  void copied(int fd, std::string name, const Span& span);

  // What the next part of the file is read from, for `reader`, read ahead on `ahead`'s thread
  // where it can be. False when there is nothing to read: no file, one that failed before, or
  // one that changed since the plan (`changed` set the first time, which the caller tells).
  bool open(ModelReader& reader, bool& changed, Spooler* ahead);
  // Ends the part `reader` read: the next begins where it stopped. A failed read ends the file.
  void close(const ModelReader& reader);
  // Whether a file kept open changed since the plan; a file found so is read no more.
  bool changed_since_plan();

  const std::string& name() const { return name_; }

 private:
  bool unchanged();

  int fd_ = -1;
  bool owned_ = false;  // fd_ is the file's own, closed here
  std::string name_;
  Span span_;
  FileStamp stamp_;
  bool done_ = true;  // nothing more to read
};

}  // namespace zum
