/*
 * Tests the CoreType registry and CoreVariable, a named value of a registered type held either in
 * its own storage or in a field the caller binds. Text goes in through FromString, which is strict
 * and keeps the old value on refusal, and comes out through ToString. SetValue and GetValue copy
 * raw values through pointers. Copies, assignment and moves are checked to see that no text,
 * storage or limits are shared, and a variable with an unknown type name has no record and refuses
 * every read and write.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/util/ByteTrie.h"
#include "core/util/CharBuffer.h"
#include "core/variables/CoreType.h"
#include "core/variables/CoreVariable.h"

namespace {

TEST(CoreTypeTest, RegistryHoldsTheTwelveTypes) {
  const struct {
    const char* name;
    int id;
    // Size is in bytes; for string and "void *" it is the size of the char_buffer_t struct and of
    // a pointer, so it varies by platform.
    int size;
    const char* description;
  } rows[] = {
      {"void", 0, 0, "No type"},
      {"bool", 1, 1, "boolean value"},
      {"uint8", 2, 1, "8 bit integer"},
      {"sint8", 3, 1, "signed 8 bit integer"},
      {"uint16", 4, 2, "16 bit integer"},
      {"sint16", 5, 2, "signed 16 bit integer"},
      {"uint32", 6, 4, "32 bit integer"},
      {"sint32", 7, 4, "signed 32 bit integer"},
      {"float", 8, 4, "32 bit float"},
      {"double", 9, 8, "64 bit float"},
      {"string", 11, static_cast<int>(sizeof(char_buffer_t)), "A basic varible length string"},
      {"void *", 12, static_cast<int>(sizeof(void*)), "pointer"},
  };
  // Ids run from 0 to 12, with no row for 10.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CoreType type = CoreType::Find(row.name);
    EXPECT_EQ(type.GetName(), row.name);
    EXPECT_EQ(type.GetId(), row.id);
    EXPECT_EQ(type.GetSize(), row.size);
    EXPECT_EQ(type.GetDescription(), row.description);
  }
  // Lookup is exact: letter case and a trailing space both make a name unknown.
  for (const char* unknown : {"struct", "int", "UINT8", "", "uint8 "}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(FindCoreType(unknown), nullptr);
    // FindCoreType gives null for an unknown name, while CoreType::Find falls back to the void
    // type.
    EXPECT_EQ(CoreType::Find(unknown).GetName(), "void");
  }
}

TEST(CoreTypeTest, RegistryIsRebuiltAfterItWasFreed) {
  CoreVariable before("kept", "uint8");
  ASSERT_TRUE(before.FromString("7"));
  FreeCoreTypeRegistry();
  EXPECT_FALSE(CoreTypeRegistryExists());
  EXPECT_EQ(before.ToString(), "7");  // the built-in type records stay valid
  CoreVariable after("new", "uint16");
  // Constructing a variable was enough to rebuild the freed registry.
  EXPECT_TRUE(CoreTypeRegistryExists());
  EXPECT_EQ(after.GetTypeName(), "uint16");
}

// Each row sets `start` (which must be taken), then offers `text`: a refused
// text returns false and leaves the value as it was.
struct TextRow {
  const char* type;
  const char* start;
  const char* text;
  bool accepted;
  const char* shown;
};

TEST(CoreVariableTest, TextConversionTable) {
  // Parsing is strict: leading spaces, trailing characters, empty text and out-of-range values are
  // refused, though a leading + is taken. bool takes only lowercase true and false, or 1 and 0.
  // float prints nine significant digits and double seventeen, so 0.1 shows as 0.100000001 and
  // 0.10000000000000001, and trailing zeros are dropped, as in 2.5.
  const TextRow rows[] = {
      {"uint8", "3", "255", true, "255"},
      {"uint8", "3", "256", false, "3"},
      {"uint8", "3", "-1", false, "3"},
      {"uint8", "3", "abc", false, "3"},
      {"uint8", "3", "12abc", false, "3"},
      {"uint8", "3", " 12", false, "3"},
      {"uint8", "3", "", false, "3"},
      {"uint8", "3", "+7", true, "7"},
      {"sint8", "3", "-128", true, "-128"},
      {"sint8", "3", "128", false, "3"},
      {"uint16", "0", "65535", true, "65535"},
      {"uint16", "0", "70000", false, "0"},
      {"sint16", "0", "-32768", true, "-32768"},
      {"sint16", "0", "32768", false, "0"},
      {"uint32", "1", "4294967295", true, "4294967295"},
      {"uint32", "1", "4294967296", false, "1"},
      {"uint32", "1", "-1", false, "1"},
      {"sint32", "1", "-2147483648", true, "-2147483648"},
      {"sint32", "1", "2147483648", false, "1"},
      {"sint32", "1", "99999999999999999999", false, "1"},
      {"bool", "0", "true", true, "true"},
      {"bool", "0", "1", true, "true"},
      {"bool", "1", "false", true, "false"},
      {"bool", "1", "0", true, "false"},
      {"bool", "1", "2", false, "true"},
      {"bool", "1", "abc", false, "true"},
      {"bool", "1", "TRUE", false, "true"},
      {"float", "1", "0.1", true, "0.100000001"},
      {"float", "1", "-2.5e-3", true, "-0.00249999994"},
      {"float", "1", "1e39", false, "1"},
      {"float", "1", "1.5x", false, "1"},
      {"double", "1", "0.1", true, "0.10000000000000001"},
      {"double", "1", "2.500000e+00", true, "2.5"},
      {"double", "1", "1e400", false, "1"},
      {"double", "1", "abc", false, "1"},
      {"string", "x", "hello world", true, "hello world"},
      {"string", "x", "", true, ""},
  };
  for (const TextRow& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.type << " <- \"" << row.text << "\"");
    CoreVariable variable("v", row.type);
    // The start must be taken so that a refused offer can be seen to leave it unchanged.
    ASSERT_TRUE(variable.FromString(row.start));
    EXPECT_EQ(variable.FromString(row.text), row.accepted);
    EXPECT_EQ(variable.ToString(), row.shown);
  }
}

TEST(CoreVariableTest, TypesWithoutTextRefuseIt) {
  CoreVariable pointer("p", "void *");
  EXPECT_EQ(pointer.GetSize(), static_cast<int>(sizeof(void*)));
  EXPECT_FALSE(pointer.FromString("12"));
  // Pointers show in hexadecimal with a 0x prefix and no padding; text is refused, but SetValue
  // and GetValue copy the address itself.
  EXPECT_EQ(pointer.ToString(), "0x0");
  void* address = reinterpret_cast<void*>(uintptr_t{0xABCDEF12345});
  ASSERT_TRUE(pointer.SetValue(&address));
  EXPECT_EQ(pointer.ToString(), sizeof(void*) == 8 ? "0xABCDEF12345" : "0xEF12345");
  void* back = nullptr;
  ASSERT_TRUE(pointer.GetValue(&back));
  EXPECT_EQ(back, address);

  CoreVariable nothing("n", "void");
  EXPECT_TRUE(nothing.IsNull());
  EXPECT_FALSE(nothing.FromString("1"));
  EXPECT_EQ(nothing.ToString(), "NULL");
}

// Floats and doubles read back bit for bit from their text.
TEST(CoreVariableTest, FloatingTextRoundTrips) {
  // A fixed seed keeps the random bit patterns the same on every run.
  std::mt19937_64 random(99);
  CoreVariable f("f", "float"), f2("f2", "float"), d("d", "double"), d2("d2", "double");
  std::vector<double> doubles{0.0,
                              -0.0,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::lowest(),
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::min(),
                              1.0 / 3};
  for (int i = 0; i < 2000; ++i) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // Random bits read as a double can be NaN or infinity, which are skipped.
    if (std::isfinite(value)) doubles.push_back(value);
  }
  for (double value : doubles) {
    ASSERT_TRUE(d.SetValue(&value));
    ASSERT_TRUE(d2.FromString(d.ToString())) << d.ToString();
    double back = 0;
    d2.GetValue(&back);
    // Bits are compared, not values, so 0.0 and -0.0 must come back distinct.
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << d.ToString();

    float narrow = static_cast<float>(value);
    // Narrowing a large double to float overflows to infinity, and such values are skipped.
    if (!std::isfinite(narrow)) continue;
    ASSERT_TRUE(f.SetValue(&narrow));
    ASSERT_TRUE(f2.FromString(f.ToString())) << f.ToString();
    float narrowBack = 0;
    f2.GetValue(&narrowBack);
    ASSERT_EQ(std::memcmp(&narrowBack, &narrow, sizeof narrow), 0) << f.ToString();
  }
}

TEST(CoreVariableTest, NewVariableHoldsZero) {
  CoreVariable variable("count", "uint16");
  EXPECT_EQ(variable.ToString(), "0");
  EXPECT_FALSE(variable.IsNull());
  EXPECT_EQ(variable.GetName(), "count");
  EXPECT_EQ(variable.GetTypeName(), "uint16");
  EXPECT_EQ(variable.GetDescription(), "");

  CoreVariable empty;
  EXPECT_EQ(empty.GetName(), "NULL");
  EXPECT_EQ(empty.GetTypeName(), "void");
  EXPECT_TRUE(empty.IsNull());
  EXPECT_EQ(empty.ToString(), "NULL");
}

TEST(CoreVariableTest, UnregisteredTypeGivesAHandleWithoutRecord) {
  CoreVariable variable("x", "int");
  // Without a registered type there is no record, so name, type name and description fall back to
  // fixed texts, GetType falls back to void, and every read and write fails; a copy has no record
  // either.
  EXPECT_EQ(variable.GetRecord(), nullptr);
  EXPECT_TRUE(variable.IsNull());
  EXPECT_EQ(variable.GetName(), "Unknown");
  EXPECT_EQ(variable.GetTypeName(), "Unknown");
  EXPECT_EQ(variable.GetDescription(), "NULL");
  EXPECT_EQ(variable.GetType().GetName(), "void");
  EXPECT_EQ(variable.ToString(), "NULL");
  EXPECT_FALSE(variable.FromString("1"));
  int buffer = 0;
  EXPECT_FALSE(variable.GetValue(&buffer));
  EXPECT_FALSE(variable.SetValue(&buffer));
  CoreVariable copy(variable);
  EXPECT_EQ(copy.GetRecord(), nullptr);
}

TEST(CoreVariableTest, BoundStorageFollowsItsOwner) {
  uint32_t field = 5;
  // Bound to field, so reads and writes go straight to the caller's variable.
  CoreVariable variable("Bits", "uint32", &field);
  EXPECT_EQ(variable.ToString(), "5");
  ASSERT_TRUE(variable.FromString("4000000000"));
  EXPECT_EQ(field, 4000000000u);
  field = 12;
  EXPECT_EQ(variable.ToString(), "12");

  // A copy owns its own storage.
  CoreVariable copy(variable);
  field = 13;
  // The copy took the value 12 into storage of its own, so later writes on either side do not
  // cross.
  EXPECT_EQ(copy.ToString(), "12");
  ASSERT_TRUE(copy.FromString("14"));
  EXPECT_EQ(field, 13u);

  char_buffer_t text = char_buffer_from_string("bound");
  {
    CoreVariable bound("Name", "string", &text);
    EXPECT_EQ(bound.ToString(), "bound");
    // A longer text grows the caller's buffer, which the variable does not free when it is
    // destroyed, so the caller frees it with char_buffer_free.
    ASSERT_TRUE(bound.FromString("a text longer than the bound buffer was"));
  }
  EXPECT_STREQ(text.data, "a text longer than the bound buffer was");  // still the caller's, and alive
  char_buffer_free(&text);
}

TEST(CoreVariableTest, StringCopiesAndValuesNeverShareText) {
  CoreVariable source("Label", "string");
  ASSERT_TRUE(source.FromString("first"));
  CoreVariable copied(source);
  CoreVariable assigned;
  assigned = source;
  ASSERT_TRUE(source.FromString("second"));
  EXPECT_EQ(copied.ToString(), "first");
  EXPECT_EQ(assigned.ToString(), "first");
  EXPECT_EQ(assigned.GetTypeName(), "string");

  // SetValue and GetValue copy the text, not the record.
  char_buffer_t given = char_buffer_from_string("given");
  ASSERT_TRUE(source.SetValue(&given));
  // SetValue copied the text, so the given buffer can be freed at once.
  char_buffer_free(&given);
  EXPECT_EQ(source.ToString(), "given");
  char_buffer_t taken = char_buffer_new();
  ASSERT_TRUE(source.GetValue(&taken));
  ASSERT_TRUE(source.FromString("changed"));
  EXPECT_STREQ(taken.data, "given");
  char_buffer_free(&taken);

  // Moving takes the record and leaves the source without one.
  CoreVariable moved(std::move(copied));
  EXPECT_EQ(moved.ToString(), "first");
  EXPECT_EQ(copied.GetRecord(), nullptr);
}

TEST(CoreVariableTest, LimitsAreTheVariablesOwnCopy) {
  core_limits_t* limits = core_limits_new();
  ASSERT_NE(limits, nullptr);
  // New limits default to no minimum, the widest double range, a maximum length of INT32_MAX and
  // the pattern *.
  EXPECT_EQ(limits->has_minimum, 0);
  EXPECT_EQ(limits->minimum, std::numeric_limits<double>::lowest());
  EXPECT_EQ(limits->maximum, std::numeric_limits<double>::max());
  EXPECT_EQ(limits->maximum_length, 2147483647);
  EXPECT_STREQ(limits->pattern.data, "*");
  // static so that its address, stored in the trie, stays valid for the whole test.
  static int allowed;
  byte_trie_insert(limits->allowed_values, "fast", &allowed);

  CoreVariable variable("Mode", "string", nullptr, limits);
  // The variable holds its own copy of the limits, so freeing them here leaves it intact.
  core_limits_free(limits);
  CoreVariable copy(variable);
  ASSERT_NE(copy.GetRecord()->limits, nullptr);
  ASSERT_NE(copy.GetRecord()->limits, variable.GetRecord()->limits);
  EXPECT_STREQ(copy.GetRecord()->limits->pattern.data, "*");
  // The allowed-values trie is copied along with its stored pointers, so the copy finds the same
  // &allowed address.
  EXPECT_EQ(byte_trie_find(copy.GetRecord()->limits->allowed_values, "fast"), &allowed);
  EXPECT_TRUE(copy.FromString("anything"));  // limits are kept, not checked
}

}  // namespace
