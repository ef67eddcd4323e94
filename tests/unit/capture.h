#pragma once
// A writer whose bytes a test can read back.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "common/writer.h"

namespace zum::testing {

class Capture {
 public:
  Capture() { out.attach(memfd_create("capture", MFD_CLOEXEC), "capture"); }

  // Everything written so far.
  std::string text() {
    out.flush();
    std::string all;
    char chunk[4096];
    for (off_t at = 0;;) {
      ssize_t got = pread(out.fd(), chunk, sizeof chunk, at);
      if (got <= 0) break;
      all.append(chunk, static_cast<std::size_t>(got));
      at += got;
    }
    return all;
  }

  Writer out;
};

}  // namespace zum::testing
