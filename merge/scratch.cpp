/*
 * A scratch file is written through its Writer, then read back on the same descriptor: open
 * creates and attaches it, lines() flushes and rewinds before returning a reader, close ends the
 * writer.
 */
#include "merge/scratch.h"

#include <cerrno>

#include "common/report.h"
#include "common/system.h"

namespace zum {

tmp_stream::~tmp_stream() { close(); }

int tmp_stream::open(Spooler* spooler) {
  int fd = -1;
  std::string name;
  if (int error = create_scratch_file(temporary_directory(), fd, name); error != 0) return error;
  filename_ = std::move(name);
  out_.spool(spooler);
  out_.attach(fd, filename_);
  return 0;
}

void tmp_stream::close() {
  // An empty name marks a stream never opened or already closed, so a second close does nothing.
  if (filename_.empty()) return;
  out_.close();
  filename_.clear();
}

bool tmp_stream::rewind() {
  // Pending bytes must reach the file before the seek to its start, or the reader would miss them.
  if (!out_.flush()) {
    report_write_failure(out_);
    return false;
  }
  if (int error = rewind_file(out_.fd()); error != 0) {
    report_cant_read(filename_, error);
    return false;
  }
  return true;
}

std::unique_ptr<LineReader> tmp_stream::lines() {
  if (!rewind()) return nullptr;
  // Lines written here end in a newline alone: a carriage return before it is the record's own.
  return std::make_unique<LineReader>(out_.fd(), false, CarriageReturns::are_data);
}

void report_cant_create_scratch(int error) {
  report({"can't create temporary file in ", temporary_directory(), ": ", error_text(error)});
}

}  // namespace zum
