// Formatted messages come out whole, however long the text put into them.
#include <gtest/gtest.h>

#include <string>

#include "core/util/TextFormat.h"

namespace {

TEST(TextFormat, ShortAndLongTextsComeOutWhole) {
  EXPECT_EQ(jex::text::Format("Channel %s has %d ADC bits at %g Hz.", "EEG1", 17, 0.5),
            "Channel EEG1 has 17 ADC bits at 0.5 Hz.");
  // Past any fixed buffer: a path of a thousand characters and a UTF-8 name.
  const std::string path(1000, 'x');
  const std::string text = jex::text::Format("Cannot open %s (µV): %s", path.c_str(), "done");
  EXPECT_EQ(text, "Cannot open " + path + " (µV): done");
  EXPECT_EQ(jex::text::Format("%s", ""), "");
}

}  // namespace
