/*
 * Checks the JSON layer in both directions: the text written for a value, and the value read from
 * a text. Writing keeps the stored order of keys, while parsing sorts them, so parsed input is
 * written back in a stable order. The streamed writer is held to the same text as the one that
 * returns a string. Lenient helpers that read integers and members are tested for what they return
 * on unsuitable input, where they do not throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "core/error.h"
#include "text/json.h"
#include "text/json_depth.h"
#include "text/json_stream.h"

namespace gantrix {
namespace {

struct WriteCase {
  Json value;
  std::string want;
};

TEST(WriteJSONTest, EscapesStringsLikeTheEncoder) {
  const WriteCase cases[] = {
      {"plain", R"("plain")"},
      {"a<b>&c", R"("a\u003cb\u003e\u0026c")"},
      {"q\"b\\n\nr\rt\t", R"("q\"b\\n\nr\rt\t")"},
      {std::string("\x01\b\f\x1f\0", 5), R"("\u0001\u0008\u000c\u001f\u0000")"},
      {"del\x7f", "\"del\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")"},
      {"bad\xff", R"("bad\ufffd")"},
      {"cut\xc3", R"("cut\ufffd")"},
      {"surrogate\xed\xa0\x80", R"("surrogate\ufffd\ufffd\ufffd")"},
      {"overlong\xc0\xaf", R"("overlong\ufffd\ufffd")"},
  };
  for (const WriteCase& c : cases) EXPECT_EQ(writeJSON(c.value), c.want) << c.want;
}

TEST(WriteJSONTest, WritesNumbersExactlyOrShortest) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so integers must not pass through
  // one. Doubles switch to an exponent at 1e21 and below 0.000001.
  const WriteCase cases[] = {
      {0, "0"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
      {9007199254740993, "9007199254740993"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {-0.0, "-0"},
      {1000000.0, "1000000"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {-1e-10, "-1e-10"},
      {1.2345678901234568e20, "123456789012345680000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {5e-324, "5e-324"},
  };
  for (const WriteCase& c : cases) EXPECT_EQ(writeJSON(c.value), c.want) << c.want;
}

TEST(WriteJSONTest, RefusesValuesJSONCannotCarry) {
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    Json value = {{"x", bad}};
    EXPECT_THROW(writeJSON(value), Error);
    // Found deep inside a value large enough to be written in pieces: the
    // stream gets nothing rather than half a value.
    Json large = {{"pad", Json::array()}};
    // 20000 texts of 28 characters come to more than half a megabyte, and the bad number follows
    // them all, so a writer that flushed as it went would already have sent output.
    for (int i = 0; i < 20000; ++i) large["pad"].push_back("some text to fill the buffer");
    large["pad"].push_back(value);
    std::ostringstream out;
    EXPECT_THROW(writeJSON(out, large, 2), Error);
    EXPECT_EQ(out.str(), "");
  }
}

TEST(WriteJSONTest, StreamedTextIsTheSameText) {
  Json large = Json::array();
  // The U+2028 in each element needs an escape, so the large value also tests escaping across the
  // pieces of a streamed text.
  for (int i = 0; i < 5000; ++i) large.push_back({{"i", i}, {"s", "\u2028<" + std::to_string(i)}});
  for (const Json& value : {Json(nullptr), Json::object(), Json({{"a", {1, 2.5, "x"}}}), large}) {
    for (int indent : {-1, 2}) {
      std::ostringstream out;
      writeJSON(out, value, indent);
      EXPECT_EQ(out.str(), writeJSON(value, indent));
    }
  }
}

TEST(WriteJSONTest, KeepsStoredOrderCompactAndIndented) {
  Json value = Json::object();
  // "zeta" goes in before "alpha" and must come out first; a writer that sorted would swap them.
  value["zeta"] = 1;
  value["alpha"] = Json::array({true, nullptr, "s"});
  value["empty_object"] = Json::object();
  value["empty_array"] = Json::array();
  value["nested"] = {{"b", 2}, {"a", Json::array({Json::object({{"k", "v"}})})}};

  EXPECT_EQ(writeJSON(value),
            R"({"zeta":1,"alpha":[true,null,"s"],"empty_object":{},"empty_array":[],)"
            R"("nested":{"b":2,"a":[{"k":"v"}]}})");
  EXPECT_EQ(writeJSON(value, 2), R"({
  "zeta": 1,
  "alpha": [
    true,
    null,
    "s"
  ],
  "empty_object": {},
  "empty_array": [],
  "nested": {
    "b": 2,
    "a": [
      {
        "k": "v"
      }
    ]
  }
})");
  EXPECT_EQ(writeJSON(Json::array({1}), 4), "[\n    1\n]");
}

TEST(ParseJSONTest, SortsObjectsAtEveryLevelAndKeepsIntegersExact) {
  Json value = parseJSON(R"({"b": [{"z": 1, "a": 2}], "a": {"\u00e9": 1, "Z": 2, "a": 3},)"
                         R"( "id": 18446744073709551615, "big": 9007199254740993, "f": 2.50})");
  EXPECT_EQ(writeJSON(value),
            "{\"a\":{\"Z\":2,\"a\":3,\"\xc3\xa9\":1},\"b\":[{\"a\":2,\"z\":1}],"
            "\"big\":9007199254740993,\"f\":2.5,\"id\":18446744073709551615}");
  // A repeated key keeps its last value; every other kind comes through.
  EXPECT_EQ(writeJSON(parseJSON(R"({"k": 1, "b": [true, false, null, -3, "s"], "k": 2})")),
            R"({"b":[true,false,null,-3,"s"],"k":2})");
}

TEST(ParseJSONTest, RejectsMalformedAndTooDeepInput) {
  // nested(2) is "[[]]". The limit itself is accepted and one level more is refused as a parse
  // error, like malformed text.
  auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_NO_THROW(parseJSON(nested(kMaxJSONDepth)));
  EXPECT_THROW(parseJSON(nested(kMaxJSONDepth + 1)), Json::parse_error);
  // Brackets inside strings are text, not nesting.
  EXPECT_NO_THROW(parseJSON("[\"" + std::string(5000, '[') + "\"]"));
  for (const char* bad : {"", "OK", "{", "[1,]", "{\"a\" 1}"}) {
    EXPECT_THROW(parseJSON(bad), Json::parse_error) << bad;
    EXPECT_FALSE(tryParseJSON(bad).has_value()) << bad;
  }
  // A parsed null is a result that holds a value, unlike the empty result for bad input.
  EXPECT_EQ(tryParseJSON(" null ").value(), nullptr);
}

TEST(Int64OfTest, ReadsNumbersAndDecimalTexts) {
  struct Case {
    Json value;
    int64_t want;
  };
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Fractions are cut towards zero, so -25.9 gives -25. Values out of range stop at the nearest
  // limit: 9223372036854775808 is one above kMax and gives kMax. A text must be an optional sign
  // and digits only; a space, a point or a second sign makes it 0, as do booleans, arrays and
  // objects.
  const Case cases[] = {
      {nullptr, 0},
      {25.9, 25},
      {-25.9, -25},
      {42, 42},
      {kMin, kMin},
      {std::numeric_limits<uint64_t>::max(), kMax},
      {1e30, kMax},
      {-1e30, kMin},
      {"30", 30},
      {"+30", 30},
      {"-30", -30},
      {"007", 7},
      {" 30", 0},
      {"30 ", 0},
      {"3.5", 0},
      {"", 0},
      {"-", 0},
      {"--1", 0},
      {"0x10", 0},
      {"9223372036854775807", kMax},
      {"9223372036854775808", kMax},
      {"-9223372036854775808", kMin},
      {"-99999999999999999999", kMin},
      {true, 0},
      {Json::array({1}), 0},
      {Json::object({{"a", 1}}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(int64Of(c.value), c.want) << c.value.dump();
}

TEST(MemberTest, ToleratesNonObjectsAndMissingKeys) {
  // A missing key and a value that is no object both give null, so lookups can be chained without
  // checking each level.
  Json object = {{"a", 1}};
  EXPECT_EQ(member(object, "a"), 1);
  EXPECT_TRUE(member(object, "b").is_null());
  EXPECT_TRUE(member(Json::array({1}), "a").is_null());
  EXPECT_TRUE(member(nullptr, "a").is_null());
}

}  // namespace
}  // namespace gantrix
