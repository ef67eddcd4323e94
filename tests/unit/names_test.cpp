#include "model/names.h"

#include <gtest/gtest.h>

namespace zum {
namespace {

TEST(Names, BasenameDropsFromTheLastDotOfTheLastComponent) {
  const struct {
    const char* name;
    const char* base;
  } rows[] = {
      {"model.zum", "model"},
      {"a.b.zum", "a.b"},
      {"cube", "cube"},
      {"models/cube.zum", "models/cube"},
      {"", ""},
      {".zum", ""},
      {".hidden", ""},
      {"x.y", "x"},
      // A dot in a directory part is never a cut.
      {"../models/cube", "../models/cube"},
      {"../up", "../up"},
      {"dir.old/cube", "dir.old/cube"},
      {"out.d/merged", "out.d/merged"},
      {"out.d/x.zum", "out.d/x"},
      {"m.v2/cube.v3.zum", "m.v2/cube.v3"},
      {"a.b/c.d/e", "a.b/c.d/e"},
      {"dir/.zum", "dir/"},
      {"out.d/", "out.d/"},
      {"/abs.dir/m.zum", "/abs.dir/m"},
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
