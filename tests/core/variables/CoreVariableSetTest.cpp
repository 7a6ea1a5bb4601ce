/*
 * Tests CoreVariableSet, an ordered collection of CoreVariable pointers looked up by name. Adding
 * under an existing name keeps both entries, and Find returns the newest. Setters by name fail for
 * unknown names, and a refused text leaves the value as it was. Copying and assignment duplicate
 * the variables, so the source and the copy never share state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/variables/CoreVariableSet.h"

namespace {

TEST(CoreVariableSetTest, LaterVariableOfTheSameNameWins) {
  CoreVariableSet set;
  CoreVariable* first = set.AddWithText("Gain", "double", "");
  ASSERT_NE(first, nullptr);
  // Empty text for a double yields zero.
  EXPECT_EQ(first->ToString(), "0");
  CoreVariable* second = set.AddWithText("Gain", "double", "2.5");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(set.GetCount(), 2u);
  EXPECT_EQ(set.Find("Gain"), second);
  EXPECT_EQ(set.At(0), first);  // both stay, in the order of addition
  EXPECT_EQ(set.At(1), second);
  EXPECT_EQ(set.At(2), nullptr);
  EXPECT_EQ(second->ToString(), "2.5");
  EXPECT_EQ(set.Find("gain"), nullptr);  // names are case-sensitive
}

TEST(CoreVariableSetTest, BoundVariablesAndSettersByName) {
  uint32_t bits = 0;
  double gain = 1.0;
  CoreVariableSet set;
  ASSERT_NE(set.AddUInt32("Bits", &bits), nullptr);
  ASSERT_NE(set.AddWithStorage("Gain", "double", &gain), nullptr);
  // The set writes through to the caller's bits, which the variable was bound to.
  EXPECT_TRUE(set.SetValueFromString("Bits", "16"));
  EXPECT_EQ(bits, 16u);
  double half = 0.5;
  EXPECT_TRUE(set.SetValue("Gain", &half));
  EXPECT_EQ(gain, 0.5);
  EXPECT_FALSE(set.SetValueFromString("Bits", "sixteen"));
  EXPECT_EQ(bits, 16u);
  EXPECT_FALSE(set.SetValueFromString("Missing", "1"));
  EXPECT_FALSE(set.SetValue("Missing", &half));
}

TEST(CoreVariableSetTest, UnregisteredTypeAddsNothing) {
  CoreVariableSet set;
  EXPECT_EQ(set.AddWithText("x", "int", "1"), nullptr);
  EXPECT_EQ(set.AddWithStorage("y", "int", &set), nullptr);
  // A rejected type adds nothing, so the count stays at zero.
  EXPECT_EQ(set.GetCount(), 0u);
  EXPECT_FALSE(set.Add(nullptr));
}

TEST(CoreVariableSetTest, DeleteAllEmptiesTheSet) {
  CoreVariableSet set;
  for (const char* name : {"a", "b", "c"}) set.AddWithText(name, "uint8", "1");
  set.DeleteAll();
  EXPECT_EQ(set.GetCount(), 0u);
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(set.Find(name), nullptr);
  set.AddWithText("a", "uint8", "2");  // usable again
  EXPECT_EQ(set.Find("a")->ToString(), "2");
}

TEST(CoreVariableSetTest, CopiesAreDeep) {
  uint32_t bound = 7;
  CoreVariableSet set;
  set.AddWithText("Label", "string", "left");
  set.AddUInt32("Count", &bound);
  CoreVariableSet copy(set);
  ASSERT_EQ(copy.GetCount(), 2u);
  // Changes to the original and to the field it was bound to do not reach the copy, whose Count
  // still reads 7.
  set.SetValueFromString("Label", "right");
  bound = 8;
  EXPECT_EQ(copy.Find("Label")->ToString(), "left");
  EXPECT_EQ(copy.Find("Count")->ToString(), "7");
  EXPECT_EQ(copy.At(0), copy.Find("Label"));

  CoreVariableSet assigned;
  assigned.AddWithText("Old", "uint8", "1");
  // Assignment replaces the whole content: Old disappears, and Label carries the text the source
  // held at that moment.
  assigned = set;
  EXPECT_EQ(assigned.Find("Old"), nullptr);
  EXPECT_EQ(assigned.Find("Label")->ToString(), "right");
}

}  // namespace
