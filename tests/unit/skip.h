#pragma once
// A test that cannot run on this build or processor says so in the line CI lists after the
// suite ("skip  NAME: REASON"), then skips.
#include <gtest/gtest.h>

#include <cstdio>

#define ZUM_SKIP(reason)                                                                       \
  do {                                                                                         \
    const ::testing::TestInfo* const zum_test_ =                                               \
        ::testing::UnitTest::GetInstance()->current_test_info();                               \
    std::printf("skip  %s.%s: %s\n", zum_test_->test_suite_name(), zum_test_->name(), reason); \
    GTEST_SKIP() << (reason);                                                                  \
  } while (false)
