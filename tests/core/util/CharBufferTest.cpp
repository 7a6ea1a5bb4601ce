/*
 * Tests a growable C text buffer: a record of `data`, `length` and `capacity` that the functions
 * take by pointer and return by value. A new buffer is empty in 32 bytes and single-character
 * appends grow it in 32-byte steps. Setting text grows the buffer to an exact fit only when the
 * text does not fit. Copying cuts the text to the given capacity. Null arguments give empty
 * buffers or do nothing. `Held` frees each buffer when the test ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/util/CharBuffer.h"

namespace {

// Frees its buffer at the end of the test.
struct Held {
  // Aggregate-initialised from a returned record, so `Held held{char_buffer_new()}` takes
  // ownership of that buffer.
  char_buffer_t buffer;
  ~Held() { char_buffer_free(&buffer); }
};

// Checks the record fields and reads `data` as null-terminated text.
void ExpectBuffer(const char_buffer_t& buffer, int length, int capacity, const std::string& text) {
  EXPECT_EQ(buffer.length, length);
  EXPECT_EQ(buffer.capacity, capacity);
  ASSERT_NE(buffer.data, nullptr);
  EXPECT_EQ(std::string(buffer.data), text);
}

TEST(CharBufferTest, NewBufferIsEmptyIn32Bytes) {
  Held held{char_buffer_new()};
  ExpectBuffer(held.buffer, 0, 32, "");
}

// Capacity after n single-character appends to a new buffer.
TEST(CharBufferTest, AppendGrowthTable) {
  const struct {
    int appends;
    int capacity;
  } rows[] = {{1, 32}, {30, 32}, {31, 64}, {62, 64}, {63, 96}, {200, 224}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.appends);
    Held held{char_buffer_new()};
    std::string expected;
    for (int i = 0; i < row.appends; ++i) {
      char c = static_cast<char>('a' + i % 26);
      char_buffer_t copy = char_buffer_append_char(&held.buffer, c);
      // The returned record is a copy, but it points at the same text as the held one.
      EXPECT_EQ(copy.data, held.buffer.data);  // the returned record describes the same text
      expected += c;
    }
    ExpectBuffer(held.buffer, row.appends, row.capacity, expected);
  }
}

TEST(CharBufferTest, SetGrowsOnlyWhenTheTextDoesNotFit) {
  Held held{char_buffer_new()};
  std::string forty(40, 'x');
  char_buffer_set(&held.buffer, forty.c_str());
  // A 40-character text does not fit in 32 bytes, so the buffer grows to exactly 41 bytes.
  ExpectBuffer(held.buffer, 40, 41, forty);
  char_buffer_set(&held.buffer, "short");
  // A shorter text reuses the existing buffer and keeps its capacity.
  ExpectBuffer(held.buffer, 5, 41, "short");

  Held abc{char_buffer_from_string("abc")};
  ExpectBuffer(abc.buffer, 3, 4, "abc");
  char_buffer_set(&abc.buffer, "abcd");
  ExpectBuffer(abc.buffer, 4, 5, "abcd");

  // A buffer without a text area gets one.
  Held freed{char_buffer_from_string("gone")};
  char_buffer_free(&freed.buffer);
  EXPECT_EQ(freed.buffer.data, nullptr);
  EXPECT_EQ(freed.buffer.capacity, 0);
  // A freed record has null `data` and zero capacity; setting text gives it an exact-fit buffer
  // again.
  char_buffer_set(&freed.buffer, "back");
  ExpectBuffer(freed.buffer, 4, 5, "back");
}

TEST(CharBufferTest, SetFromItsOwnText) {
  Held held{char_buffer_from_string("hello world")};
  // The source text lies inside the destination, so the copy must handle overlap: `"world"` moves
  // to the front and the capacity of 12 stays.
  char_buffer_set(&held.buffer, held.buffer.data + 6);
  ExpectBuffer(held.buffer, 5, 12, "world");
  Held grown{char_buffer_from_string("ab")};
  char_buffer_set(&grown.buffer, grown.buffer.data);
  ExpectBuffer(grown.buffer, 2, 3, "ab");
}

TEST(CharBufferTest, CopyIsDeepAndStaysInsideItsCapacity) {
  Held source{char_buffer_from_string("settings")};
  Held copy{char_buffer_copy(source.buffer.length, source.buffer.capacity, source.buffer.data)};
  ExpectBuffer(copy.buffer, 8, 9, "settings");
  EXPECT_NE(copy.buffer.data, source.buffer.data);
  char_buffer_set(&source.buffer, "changed");
  EXPECT_STREQ(copy.buffer.data, "settings");

  // The given capacity of 4 holds only 3 characters and a terminator, so the length of 20 is cut
  // to 3.
  Held cut{char_buffer_copy(20, 4, "longer text")};  // a capacity too small for the text
  ExpectBuffer(cut.buffer, 3, 4, "lon");
  Held none{char_buffer_copy(3, 4, nullptr)};
  ExpectBuffer(none.buffer, 0, 32, "");
  Held fromNull{char_buffer_from_string(nullptr)};
  ExpectBuffer(fromNull.buffer, 0, 32, "");
}

TEST(CharBufferTest, NullArgumentsAreHarmless) {
  char_buffer_free(nullptr);
  char_buffer_set(nullptr, "x");
  Held held{char_buffer_new()};
  char_buffer_set(&held.buffer, nullptr);
  ExpectBuffer(held.buffer, 0, 32, "");
  // Appending to a null buffer returns a new empty buffer, without the character.
  Held made{char_buffer_append_char(nullptr, 'x')};
  ExpectBuffer(made.buffer, 0, 32, "");
  // With the first two arguments null, the result follows the last two strings.
  EXPECT_TRUE(cstring_equal(nullptr, nullptr, "abc", "abc"));
  EXPECT_FALSE(cstring_equal(nullptr, nullptr, "abc", "abd"));
  EXPECT_FALSE(cstring_equal(nullptr, nullptr, "abc", nullptr));
}

}  // namespace
