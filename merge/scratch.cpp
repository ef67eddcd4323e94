#include "merge/scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/report.h"

namespace zum {

namespace {

std::string scratch_template() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (path.back() != '/') path.push_back('/');
  return path + "zumcat.XXXXXX";
}

}  // namespace

tmp_stream::~tmp_stream() { close(); }

int tmp_stream::open(Spooler* spooler) {
  std::string path = scratch_template();
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  if (::unlink(name.data()) != 0) {
    int error = errno;
    ::close(fd);
    return error;
  }
  filename_ = name.data();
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
  if (::lseek(out_.fd(), 0, SEEK_SET) != 0) {
    report_cant_read(filename_, errno);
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
  struct stat st;
  if (::fstat(out_.fd(), &st) != 0) {
    report_cant_read(filename_, errno);
    return false;
  }
  if (!to.flush()) return false;
  off_t in_offset = 0;
  const off_t size = st.st_size;
  // The system copies between files without the bytes passing through the process; where it
  // can't (another file system, a device), the plain loop below does the rest and tells
  // precisely which side failed.
  while (in_offset < size) {
    ssize_t done = ::copy_file_range(out_.fd(), &in_offset, to.fd(), nullptr,
                                     static_cast<std::size_t>(size - in_offset), 0);
    if (done <= 0) break;
  }
  constexpr std::size_t chunk_size = std::size_t{64} * 1024;
  std::unique_ptr<char[]> chunk(new char[chunk_size]);
  while (in_offset < size) {
    ssize_t got = ::pread(out_.fd(), chunk.get(), chunk_size, in_offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      report_cant_read(filename_, errno);
      return false;
    }
    if (got == 0) break;
    in_offset += got;
    int error = write_all(to.fd(), chunk.get(), static_cast<std::size_t>(got));
    if (error != 0) {
      to.fail(error);
      return false;
    }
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
