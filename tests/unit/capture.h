#pragma once
// A writer whose bytes a test can read back.
#include <string>

#include "common/system.h"
#include "common/writer.h"

namespace zum::testing {

class Capture {
 public:
  // A scratch file of the platform layer: it leaves nothing behind, on any system.
  Capture() {
    int fd = -1;
    std::string name;
    create_scratch_file(temporary_directory(), fd, name);
    out.attach(fd, "capture");
  }

  // Everything written so far; later writes go on after it.
  std::string text() {
    out.flush();
    std::string all;
    if (rewind_file(out.fd()) != 0) return all;
    char chunk[4096];
    for (int error = 0;;) {
      const long long got = read_some(out.fd(), chunk, sizeof chunk, error);
      if (got <= 0) break;
      all.append(chunk, static_cast<std::size_t>(got));
    }
    return all;
  }

  Writer out;
};

}  // namespace zum::testing
