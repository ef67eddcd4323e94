// Polygon lines: the nine fields read are the ones the C library's decimal conversion finds,
// missing ones are 0, and the line written holds the flag in hexadecimal and the indices shifted
// exactly, whatever the offsets; the fast paths write what the general rewrite writes.
#include <cerrno>
#include <cinttypes>

#include "fuzz/fuzz_support.h"
#include "merge/polygon_line.h"

namespace {

// The fields as strtoll finds them; returns how many it converted.
int reference_fields(std::string_view line, long long field[9]) {
  const std::string text(line);  // ends at the first NUL, as the line's numbers do
  const char* p = text.c_str();
  int got = 0;
  for (; got < 9; ++got) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p) break;
    field[got] = v;
    p = end;
  }
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zumfuzz::Bytes bytes(data, size);
  const auto vert_total = static_cast<zum::count_t>(bytes.take_u64());
  const auto norm_total = static_cast<zum::count_t>(bytes.take_u64());
  const std::string_view line = bytes.rest();

  zumfuzz::Capture out, general;
  const bool whole = zum::write_polygon_line(line, vert_total, norm_total, out.writer());
  if (zum::write_general_polygon_line(line, vert_total, norm_total, general.writer()) != whole ||
      general.text() != out.text())
    zumfuzz::fail("a fast path differs from the general rewrite", line);

  long long field[9] = {};
  const int got = reference_fields(line, field);
  if (whole != (got == 9)) zumfuzz::fail("nine-integer verdict differs from strtoll", line);
  char flag[24];
  std::snprintf(flag, sizeof flag, "%" PRIx64, static_cast<std::uint64_t>(field[0]));
  std::string expected = flag;
  for (int k = 1; k < 9; ++k)
    expected += " " + zumfuzz::decimal(static_cast<__int128>(field[k]) +
                                       (k <= 4 ? vert_total : norm_total));
  expected += "\n";
  if (out.text() != expected) zumfuzz::fail("polygon line written wrong", line);
  return 0;
}
