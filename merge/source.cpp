/*
 * A record source remembers where the write pass resumes reading one input, on a descriptor it
 * owns (a kept file) or borrows (the scratch copy). open checks the stamp and hands the span to a
 * reader; close moves the span past what was read; done_ ends all reading.
 */
#include "merge/source.h"

#include <utility>

namespace zum {

RecordSource::~RecordSource() {
  // Only a kept file's descriptor is closed here; a copy's belongs to the scratch file.
  if (owned_ && fd_ >= 0) close_file(fd_);
}

// The moved-from source is left with no descriptor, not owned and done, so it closes and reads
// nothing.
RecordSource::RecordSource(RecordSource&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      owned_(std::exchange(other.owned_, false)),
      name_(std::move(other.name_)),
      span_(other.span_),
      stamp_(other.stamp_),
      done_(std::exchange(other.done_, true)) {}

RecordSource& RecordSource::operator=(RecordSource&& other) noexcept {
  if (this != &other) {
    // The descriptor this source already owns is closed before it takes the other's.
    if (owned_ && fd_ >= 0) close_file(fd_);
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
    name_ = std::move(other.name_);
    span_ = other.span_;
    stamp_ = other.stamp_;
    done_ = std::exchange(other.done_, true);
  }
  return *this;
}

void RecordSource::keep(int fd, std::string name, const Span& span, const FileStamp& stamp) {
  fd_ = fd;
  owned_ = true;
  name_ = std::move(name);
  span_ = span;
  stamp_ = stamp;
  done_ = false;
}

void RecordSource::copied(int fd, std::string name, const Span& span) {
  fd_ = fd;
  owned_ = false;
  name_ = std::move(name);
  span_ = span;
  done_ = false;
}

bool RecordSource::unchanged() {
  if (!owned_) return true;  // the copy is the run's own
  FileStamp now;
  return file_stamp(fd_, now) == 0 && now == stamp_;
}

bool RecordSource::changed_since_plan() {
  // A change is told once: the first finding sets done_, so later calls return false.
  if (done_ || unchanged()) return false;
  done_ = true;
  return true;
}

bool RecordSource::open(ModelReader& reader, bool& changed, Spooler* ahead) {
  changed = changed_since_plan();
  if (done_) return false;
  reader.resume(fd_, name_, span_, ahead);
  return true;
}

void RecordSource::close(const ModelReader& reader) {
  if (reader.failed()) {
    done_ = true;
    return;
  }
  span_.begin = reader.position();
  span_.line_number = reader.line_number();
}

}  // namespace zum
