#include "merge/names.h"

#include <gtest/gtest.h>

namespace zum {
namespace {

TEST(Names, BasenameDropsFromTheLastDot) {
  const struct {
    const char* name;
    const char* base;
  } rows[] = {
      {"model.zum", "model"},
      {"a.b.zum", "a.b"},
      {"cube", "cube"},
      {"models/cube.zum", "models/cube"},
      // The search covers directory parts too.
      {"../models/cube", "."},
      {"dir.old/cube", "dir"},
      {"", ""},
      {".zum", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(basename(row.name), row.base) << row.name;
}

TEST(Names, FullnameAppendsTheExtension) {
  EXPECT_EQ(fullname("out", "ply"), "out.ply");
  EXPECT_EQ(fullname("models/cube", "zum"), "models/cube.zum");
  EXPECT_EQ(fullname("x.y", nullptr), "x.y");
  const std::string long_name(5000, 'n');
  EXPECT_EQ(fullname(long_name, "grp"), long_name + ".grp");
}

}  // namespace
}  // namespace zum
