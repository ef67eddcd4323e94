#pragma once
// What the system files of the platform layer share; for them alone.
#include <cstdint>
#include <string>

namespace zum::system_parts {

// Six letters or digits mixed from `seed`, for names another run is unlikely to take.
std::string letters_from(std::uint64_t seed);

}  // namespace zum::system_parts
