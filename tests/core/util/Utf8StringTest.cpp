// The wxString <-> std::string conversion keeps every character whatever the
// C library's locale.
#include <gtest/gtest.h>

#include <string>

#include "core/util/Utf8String.h"
#include "support/ScopedLocale.h"

namespace {

// UTF-8 text given to FromWx would pass through a wxString made by the
// locale: the compiler refuses it.
template <typename T>
constexpr bool kTakenByFromWx = requires(const T& text) { jex::utf8::FromWx(text); };
static_assert(kTakenByFromWx<wxString>);
static_assert(!kTakenByFromWx<std::string>);
static_assert(!kTakenByFromWx<const char*>);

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

// Entry names are matched per character whatever the locale: "?" stands for
// "µ" (two bytes), and letter case counts.
TEST(Utf8String, WildcardsMatchCharactersNotBytes) {
  jex::test::ScopedLocale c("C");
  ASSERT_TRUE(c.IsSet());
  struct Case {
    const char* text;
    const char* mask;
    bool matches;
  };
  const Case cases[] = {
      {"EEG1", "EEG?", true}, {"EEG12", "EEG?", false}, {"µV", "?V", true},
      {"µV", "??V", false},   {"EEG1", "eeg*", false},  {"a/b.edf", "*.edf", true},
      {"", "*", true},        {"x", "", false},         {"Kortex é", "*é", true},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(jex::utf8::Matches(test.text, test.mask), test.matches) << test.text << " ~ " << test.mask;
  }
}

}  // namespace
