// The wxString <-> std::string conversion keeps every character whatever the
// C library's locale.
#include <gtest/gtest.h>

#include <string>

#include "core/util/Utf8String.h"
#include "support/ScopedLocale.h"

namespace {

TEST(Utf8String, TextBeyondAsciiSurvivesTheCLocaleBothWays) {
  jex::test::ScopedLocale c("C");
  ASSERT_TRUE(c.IsSet());
  const std::string typed = "Kortex é µV";
  const wxString shown = jex::utf8::ToWx(typed);
  EXPECT_EQ(shown, wxString(L"Kortex \u00e9 \u00b5V"));
  EXPECT_EQ(jex::utf8::FromWx(shown), typed);
  EXPECT_EQ(jex::utf8::FromWx(jex::utf8::ToWx("")), "");
}

// A name a unit kept in Latin-1 (not UTF-8) is shown one character a byte,
// not as an empty box.
TEST(Utf8String, BytesThatAreNotUtf8AreTakenAsLatin1) {
  jex::test::ScopedLocale c("C");
  ASSERT_TRUE(c.IsSet());
  EXPECT_EQ(jex::utf8::ToWx(std::string("\xb5V")), wxString(L"\u00b5V"));
  EXPECT_EQ(jex::utf8::FromWx(jex::utf8::ToWx(std::string("\xb5V"))), "µV");
}

}  // namespace
