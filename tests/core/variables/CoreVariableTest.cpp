#include <gtest/gtest.h>

#include "core/variables/CoreVariable.h"

TEST(CoreVariableTest, Smoke) {
  CoreVariable v("x", "uint16");
  EXPECT_EQ(v.ToString(), "0");
}
