#pragma once
// Fixed-width type names shared by the tools.
#include <cstdint>

namespace zum {

using BOOL = std::int32_t;  // 1 true, 0 false
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using USHORT = std::uint16_t;
using UCHAR = std::uint8_t;

}  // namespace zum
