/*
 * Compares how JSON values, numbers, quoted strings, padded columns and byte sizes are turned into
 * text with exact expected strings. Each table test builds its rows locally and runs them through
 * one loop of non-fatal checks, so a wrong row does not hide the rows after it. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "text/value_text.h"

namespace gantrix {
namespace {

TEST(ValueTextTest, PrintsDecodedValuesGenerically) {
  struct Case {
    Json value;
    std::string want;
  };
  // The keys go in as b then a, and y then x, but the expected text has a before b and x before y:
  // maps print in sorted key order, not in the order of insertion.
  Json record = Json::object();
  record["b"] = 1;
  record["a"] = {{"y", Json::array()}, {"x", "s"}};
  // Whole numbers go through a double: 9007199254740993 is 2^53 + 1, which a double cannot hold,
  // so it prints as 9.007199254740992e+15. The exponent form begins at 1000000 on the large side,
  // and on the small side 0.0001 is still plain while 0.00001 becomes 1e-05.
  const Case cases[] = {
      {"text with spaces", "text with spaces"},
      {"", ""},
      {true, "true"},
      {false, "false"},
      {nullptr, "<nil>"},
      {0, "0"},
      {999999, "999999"},
      {1000000, "1e+06"},
      {-1000000, "-1e+06"},
      {123456.7, "123456.7"},
      {0.5, "0.5"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1.5e10, "1.5e+10"},
      {1e100, "1e+100"},
      {9007199254740993, "9.007199254740992e+15"},
      {std::numeric_limits<uint64_t>::max(), "1.8446744073709552e+19"},
      {-0.0, "-0"},
      {Json::array(), "[]"},
      {Json::array({1, "a", nullptr, Json::array({true, 2.5})}), "[1 a <nil> [true 2.5]]"},
      {Json::object(), "map[]"},
      {record, "map[a:map[x:s y:[]] b:1]"},
  };
  for (const Case& c : cases) EXPECT_EQ(valueText(c.value), c.want) << c.value.dump();
}

// JSON has no notation for NaN or the infinities, so these go straight to numberText as doubles
// and not through a Json value.
TEST(ValueTextTest, NumbersJSONCannotHold) {
  EXPECT_EQ(numberText(std::nan("")), "NaN");
  EXPECT_EQ(numberText(HUGE_VAL), "+Inf");
  EXPECT_EQ(numberText(-HUGE_VAL), "-Inf");
}

TEST(QuotedTest, EscapesWhatIsNotPrintable) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"win64", R"("win64")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x01\x1b\x7f\0", 4), R"("\x01\x1b\x7f\x00")"},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
      {"bad\xff\xc3", R"("bad\xff\xc3")"},
      {"nbsp\xc2\xa0", R"("nbsp\u00a0")"},
      {"zwsp\xe2\x80\x8b", R"("zwsp\u200b")"},
      {"unassigned\xcd\xb8", R"("unassigned\u0378")"},
      {"tag\xf3\xa0\x80\x81", R"("tag\U000e0001")"},
      {"last\xf4\x8f\xbf\xbf", R"("last\U0010ffff")"},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted(c.text), c.want) << c.want;
}

// A one-letter option in single quotes: the delimiter changes, the escapes do not.
TEST(QuotedTest, OneByteInSingleQuotes) {
  struct Case {
    char c;
    std::string want;
  };
  const Case cases[] = {
      {'v', "'v'"},      {'\'', R"('\'')"}, {'"', R"('"')"},
      {'\\', R"('\\')"}, {'\n', R"('\n')"}, {'\xff', R"('\xff')"},
  };
  for (const Case& c : cases) EXPECT_EQ(quotedChar(c.c), c.want) << c.want;
}

TEST(PadRightTest, CountsCodePoints) {
  struct Case {
    std::string text;
    size_t width;
    std::string want;
  };
  // "café" is five bytes but four code points, so width 6 adds two spaces. Invalid bytes count as
  // one each, and text already wider than the column is returned whole.
  const Case cases[] = {
      {"ab", 5, "ab   "},      {"", 2, "  "},     {"caf\xc3\xa9", 6, "caf\xc3\xa9  "},
      {"abcdef", 3, "abcdef"}, {"abc", 3, "abc"}, {"\xff\xfe", 3, "\xff\xfe "},
  };
  for (const Case& c : cases) EXPECT_EQ(padRight(c.text, c.width), c.want) << c.text;
}

TEST(SizeTextTest, PicksUnitAndRoundsHalfToEven) {
  struct Case {
    int64_t bytes;
    std::string want;
  };
  // The unit is picked before rounding: 1048575 is below 1048576, so it stays in KB and its
  // 1023.999 rounds up to 1024.0. GB is the largest unit, so the top int64_t value prints as
  // 8589934592.0 GB.
  const Case cases[] = {
      {0, "0 bytes"},
      {-5, "-5 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.0 KB"},
      {1280, "1.2 KB"},  // 1.25 exactly: the tie goes to the even digit
      {1536, "1.5 KB"},
      {1792, "1.8 KB"},  // 1.75 exactly
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {16777216, "16.0 MB"},
      {67108864, "64.0 MB"},
      {1073741823, "1024.0 MB"},
      {1073741824, "1.0 GB"},
      {5368709120, "5.0 GB"},
      {std::numeric_limits<int64_t>::max(), "8589934592.0 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(sizeText(c.bytes), c.want) << c.bytes;
}

}  // namespace
}  // namespace gantrix
