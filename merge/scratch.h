#pragma once
// Scratch files: records wait here until the totals that head each output are known.
#include <memory>
#include <string>
#include <string_view>

#include "common/line_reader.h"
#include "common/writer.h"

namespace zum {

class tmp_stream {
 public:
  tmp_stream() = default;
  virtual ~tmp_stream();
  tmp_stream(const tmp_stream&) = delete;
  tmp_stream& operator=(const tmp_stream&) = delete;

  // Creates the file: exclusively, owner-only, under an unpredictable name in $TMPDIR (else
  // /tmp), and removes its name at once, so that no way out of the process leaves it behind.
  // Records go to the file through `spooler` when there is one. Returns 0 or the system's error
  // number.
  int open(Spooler* spooler = nullptr);
  void close();

  // Where records are appended.
  Writer& out() { return out_; }
  const std::string& filename() const { return filename_; }

  // Appends everything written so far to `to`, as it stands. False on failure: a failed read
  // of this file is reported here, a failed write is left in the writer that failed.
  bool copy_to(Writer& to);
  // Reads back what was written, from the start, line by line: exactly the lines written, a
  // carriage return at the end of one included. Null, after a report, on failure.
  std::unique_ptr<LineReader> lines();

 private:
  bool rewind();

  Writer out_;
  std::string filename_;
};

// Writes a file made of a version line, a title, one count, a title and then the records of
// `body`: the layout of the merged material and group files.
bool write_counted_file(Writer& out, std::string_view version, std::string_view count_title,
                        long long count, std::string_view list_title, tmp_stream& body);

}  // namespace zum
