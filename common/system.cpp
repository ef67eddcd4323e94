// The parts of the platform layer that every system shares, built on what each system's own
// file provides.
#include "common/system.h"

#include <cerrno>

#include "common/system_parts.h"

namespace zum {

namespace system_parts {

std::string letters_from(std::uint64_t seed) {
  static constexpr char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s;
  for (int i = 0; i < 6; ++i) {
    seed ^= seed >> 33;
    seed *= 0xFF51AFD7ED558CCDULL;
    seed ^= seed >> 29;
    s.push_back(letters[seed % (sizeof letters - 1)]);
  }
  return s;
}

}  // namespace system_parts

int commit_all(StagedFile* const* files, std::size_t count, StagedFile*& failed) {
  failed = nullptr;
  StopSignalsHeld held;
  if (held.pending()) {
    // Stopped before anything was replaced: the new files go, and the stop, released on the way
    // out, ends the process.
    for (std::size_t i = 0; i < count; ++i) files[i]->discard();
    failed = count > 0 ? files[0] : nullptr;
    return EINTR;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (int error = files[i]->commit(); error != 0) {
      failed = files[i];
      return error;
    }
  }
  return 0;
}

bool processor_has_avx512() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

}  // namespace zum
