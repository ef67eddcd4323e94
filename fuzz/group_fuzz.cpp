// Group lines: any bytes give an index-line count and are rewritten as an index line without
// reading past the line or overflowing; shifting by one offset and then by another is the same
// as shifting once by their sum; the usual lists' fast path writes what the general scan writes.
#include "fuzz/fuzz_support.h"
#include "merge/groups.h"
#include "merge/polylist.h"
#include "model/groups.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zumfuzz::Bytes bytes(data, size);
  const std::uint64_t bits = bytes.take_u64();
  const std::string_view line = bytes.rest();

  (void)zum::index_line_count(line);
  {
    zumfuzz::Capture any;
    zum::rewrite_index_line(line, static_cast<zum::count_t>(bits), any.writer());
  }

  {
    zumfuzz::Capture usual, general;
    const std::size_t usual_end =
        zum::shift_polygon_list(line, static_cast<zum::count_t>(bits), usual.writer());
    const std::size_t general_end =
        zum::shift_polygon_list_general(line, static_cast<zum::count_t>(bits), general.writer());
    if (usual_end != general_end || usual.text() != general.text())
      zumfuzz::fail("the usual polygon list's fast path differs from the general scan", line);
  }

  const zum::count_t a = bits & 0xffffffff, b = bits >> 32;
  zumfuzz::Capture once, first, twice;
  zum::rewrite_index_line(line, a + b, once.writer());
  zum::rewrite_index_line(line, a, first.writer());
  const std::string shifted = first.text();
  zum::rewrite_index_line(shifted, b, twice.writer());
  if (once.text() != twice.text()) zumfuzz::fail("two shifts differ from one", line);
  return 0;
}
