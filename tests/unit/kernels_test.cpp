// The kernel tables: which one runs, what ZUMCAT_KERNEL chooses, and the byte classes of every
// kernel against their definition. The kernels' loops are compared with the general paths in the
// tests of their callers (line_reader_test, polygon_line_test, records_test).
#include "common/kernels/kernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>

namespace zum {
namespace {

TEST(Kernels, GenericIsAlwaysThereAndLast) {
  const auto tables = available_kernels();
  ASSERT_FALSE(tables.empty());
  EXPECT_STREQ(tables.back()->name, "generic");
  std::set<std::string> names;
  for (const Kernels* table : tables) {
    EXPECT_TRUE(names.insert(table->name).second) << table->name;
    EXPECT_EQ(kernels_named(table->name), table);
  }
}

TEST(Kernels, TheVariableForcesAKernelThisProcessorRuns) {
  const Kernels& best = *available_kernels().front();
  EXPECT_EQ(&choose_kernels(nullptr), &best);
  for (const Kernels* table : available_kernels()) EXPECT_EQ(&choose_kernels(table->name), table);
  // Any other value, a kernel this processor lacks among them, leaves the best.
  for (const char* other : {"", "GENERIC", "generic ", "neon", "sse2x"})
    EXPECT_EQ(&choose_kernels(other), &best) << other;
  for (const char* known : {"sse2", "avx512"}) {
    if (kernels_named(known) == nullptr) {
      EXPECT_EQ(&choose_kernels(known), &best) << known;
    }
  }
  // The tools run with what the environment asks for: CI runs the suite once with generic.
  EXPECT_EQ(&kernels(), &choose_kernels(std::getenv("ZUMCAT_KERNEL")));
}

TEST(Kernels, ByteClassesAsDefined) {
  std::mt19937 random(11);
  const char alphabet[] = {'0', '9', '/', ':', ' ', '\t', '\n', '\0', 'a', '\x80', '\xb0', '\xff'};
  for (int i = 0; i < 2000; ++i) {
    alignas(64) char text[64];
    std::uint64_t digits = 0, blanks = 0;
    for (int k = 0; k < 64; ++k) {
      text[k] = random() % 2 ? static_cast<char>('0' + random() % 10)
                             : alphabet[random() % std::size(alphabet)];
      if (i % 3 == 0) text[k] = static_cast<char>(random());
      digits |= std::uint64_t{text[k] >= '0' && text[k] <= '9'} << k;
      blanks |= std::uint64_t{text[k] == ' '} << k;
    }
    for (const Kernels* table : available_kernels()) {
      const ByteClasses c = table->classify(text);
      ASSERT_EQ(c.digits, digits) << table->name;
      ASSERT_EQ(c.blanks, blanks) << table->name;
    }
  }
}

}  // namespace
}  // namespace zum
