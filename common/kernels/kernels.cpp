/*
 * Picks the kernel table the program runs. Once per process, it lists the kernels built in that
 * this processor runs, best first, then takes one by the name in ZUMCAT_KERNEL, or the best one
 * when that name is unset or not in the list.
 */
#include "common/kernels/kernels.h"

#include <array>
#include <cstdlib>

#include "common/kernels/parts.h"
#include "common/system.h"

namespace zum {

namespace {

// The kernels of this build that this processor runs, the best first.
struct Available {
  // One slot each for avx512, sse2 and generic.
  std::array<const Kernels*, 3> list{};
  std::size_t size = 0;

  Available() {
#if defined(ZUM_KERNEL_AVX512)
    if (processor_has_avx512()) list[size++] = &kernel::avx512;
#endif
#if defined(ZUM_KERNEL_SSE2)
    list[size++] = &kernel::sse2;
#endif
    list[size++] = &kernel::generic;
  }
};

}  // namespace

std::span<const Kernels* const> available_kernels() {
  static const Available available;
  return {available.list.data(), available.size};
}

const Kernels* kernels_named(std::string_view name) {
  for (const Kernels* k : available_kernels())
    if (name == k->name) return k;
  return nullptr;
}

const Kernels& choose_kernels(const char* forced) {
  if (forced != nullptr) {
    if (const Kernels* k = kernels_named(forced)) return *k;
  }
  // Generic is always listed, so front() always has an entry.
  return *available_kernels().front();
}

const Kernels& kernels_of_environment() { return choose_kernels(std::getenv("ZUMCAT_KERNEL")); }

}  // namespace zum
