#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/utf8.h"

namespace gantrix::utf8 {
namespace {

TEST(UTF8Test, RecognisesValidText) {
  EXPECT_TRUE(valid("plain ünïcödé 😀"));
  EXPECT_TRUE(valid("\xF4\x8F\xBF\xBF"));  // U+10FFFF, the last code point
  for (const char* bad : {"\xFF", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80"})
    EXPECT_FALSE(valid(bad)) << bad;
}

// Overlong forms, surrogates and values past U+10FFFF are refused one byte at
// a time, so a caller that keeps bad bytes as they are keeps all of them.
TEST(UTF8Test, DecodesStrictlyAndResyncsAfterOneByte) {
  struct Case {
    std::string text;
    char32_t value;
    size_t width;
    bool valid;
  };
  const Case cases[] = {
      {"A", 'A', 1, true},
      {"\xC3\xA4", 0xE4, 2, true},
      {"\xE2\x82\xAC", 0x20AC, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xC1\x81", 0xFFFD, 1, false},          // overlong "A"
      {"\xE0\x80\xAF", 0xFFFD, 1, false},      // overlong "/"
      {"\xED\xA0\x80", 0xFFFD, 1, false},      // a surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1, false},  // past U+10FFFF
      {"\xE2\x82", 0xFFFD, 1, false},          // cut short
      {"\x80", 0xFFFD, 1, false},              // a lone continuation byte
  };
  for (const Case& c : cases) {
    Rune rune = decode(c.text, 0);
    EXPECT_EQ(rune.valid, c.valid) << c.text;
    EXPECT_EQ(rune.width, c.width) << c.text;
    if (c.valid) {
      EXPECT_EQ(rune.value, c.value) << c.text;
    }
  }
  EXPECT_EQ(count("\xC1\x81x"), 3u);
}

TEST(UTF8Test, AppendWritesWhatDecodeReads) {
  for (char32_t value : {0x7FU, 0x80U, 0x7FFU, 0x800U, 0xFFFFU, 0x10000U, 0x10FFFFU}) {
    std::string text;
    append(text, value);
    Rune rune = decode(text, 0);
    EXPECT_TRUE(rune.valid) << std::hex << static_cast<uint32_t>(value);
    EXPECT_EQ(rune.value, value);
    EXPECT_EQ(rune.width, text.size());
  }
}

}  // namespace
}  // namespace gantrix::utf8
