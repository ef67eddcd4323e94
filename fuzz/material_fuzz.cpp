// Material records: any bytes are rewritten without reading past the record or overflowing,
// and shifting by one pair of offsets and then by another is the same as shifting once by their
// sums (polygon numbers and texture indices are found again in a rewritten record).
#include "fuzz/fuzz_support.h"
#include "merge/materials.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zumfuzz::Bytes bytes(data, size);
  const std::uint64_t poly_bits = bytes.take_u64();
  const std::uint64_t tex_bits = bytes.take_u64();
  const std::string_view record = bytes.rest();

  {
    // Offsets anywhere in the 64-bit range, negative ones included.
    zumfuzz::Capture any;
    zum::rewrite_material(record, static_cast<zum::count_t>(poly_bits),
                          static_cast<zum::count_t>(tex_bits), any.writer());
  }

  const zum::count_t poly_a = poly_bits & 0xffffffff, poly_b = poly_bits >> 32;
  const zum::count_t tex_a = tex_bits & 0xffffffff, tex_b = tex_bits >> 32;
  zumfuzz::Capture once, first, twice;
  zum::rewrite_material(record, poly_a + poly_b, tex_a + tex_b, once.writer());
  zum::rewrite_material(record, poly_a, tex_a, first.writer());
  const std::string shifted = first.text();
  zum::rewrite_material(shifted, poly_b, tex_b, twice.writer());
  if (once.text() != twice.text()) zumfuzz::fail("two shifts differ from one", record);
  return 0;
}
