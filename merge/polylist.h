#pragma once
// The polygon list of material records and group index lines, rewritten into the merged
// numbering.
#include <cstddef>
#include <string_view>

#include "common/kernels/kernels.h"
#include "common/writer.h"
#include "model/numbers.h"

namespace zum {

// Writes the polygon list at the start of `line` with every number shifted by `offset`: white
// space in front of a separator is kept, white space after one is dropped. Returns the position
// of the first byte of `line` not yet written. The usual lists take the kernel `table`.
std::size_t shift_polygon_list(std::string_view line, count_t offset, Writer& out,
                               const Kernels& table = kernels());

// The same, number by number through the list scanner, whatever the list holds: the general path
// that the usual lists' fast path is checked against.
std::size_t shift_polygon_list_general(std::string_view line, count_t offset, Writer& out);

}  // namespace zum
