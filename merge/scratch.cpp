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
  if (filename_.empty()) return;
  out_.close();
  filename_.clear();
}

bool tmp_stream::rewind() {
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

bool tmp_stream::copy_to(Writer& to) {
  if (!rewind()) return false;
  int error = 0;
  const long long size = file_size(out_.fd(), error);
  if (size < 0) {
    report_cant_read(filename_, error);
    return false;
  }
  if (!to.flush()) return false;
  int read_error = 0, write_error = 0;
  copy_file(out_.fd(), size, to.fd(), read_error, write_error);
  if (read_error != 0) {
    report_cant_read(filename_, read_error);
    return false;
  }
  if (write_error != 0) {
    to.fail(write_error);
    return false;
  }
  return !to.failed();
}

bool write_counted_file(Writer& out, std::string_view version, std::string_view count_title,
                        long long count, std::string_view list_title, tmp_stream& body) {
  out.line(version);
  out.line(count_title);
  out.line(std::to_string(count));
  out.line(list_title);
  return body.copy_to(out);
}

}  // namespace zum
