#include "database/legacy_record.h"

#include <gtest/gtest.h>

namespace {
TEST(LegacyRecordSmoke, Hash) { EXPECT_EQ(tovix::legacy::fastHash(""), -3750763034362895579); }
}  // namespace
