#pragma once
// Scratch files: the texture names, which the merged description lists after the texture total,
// and the bytes of model files that can't be read twice.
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

  bool is_open() const { return !filename_.empty(); }
  // Where records are appended.
  Writer& out() { return out_; }
  const std::string& filename() const { return filename_; }

  // Reads back what was written, from the start, line by line: exactly the lines written, a
  // carriage return at the end of one included. Null, after a report, on failure.
  std::unique_ptr<LineReader> lines();

 private:
  bool rewind();

  Writer out_;
  std::string filename_;
};

// "can't create temporary file in DIR: REASON", for the system's error number `error`.
void report_cant_create_scratch(int error);

}  // namespace zum
