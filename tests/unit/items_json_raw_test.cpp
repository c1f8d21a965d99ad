// What JSON-valued options send, and the paging helpers of the list commands.
#include <gtest/gtest.h>

#include "commands/item_write.h"
#include "game/list_page.h"

namespace gantrix {
namespace {

TEST(ItemsJsonRawTest, OneJsonValueIsSentAsItselfAnythingElseAsText) {
  struct Case {
    const char* option;
    const char* sent;
  };
  // Text that parses as exactly one JSON value is written afresh, without spaces and with keys in
  // order. A second value, a trailing comma or empty text turns the whole option into a JSON
  // string.
  const Case cases[] = {
      {"{}", "{}"},
      {"[ ]", "[]"},
      {" 5 ", "5"},
      {"null", "null"},
      {R"({"b": 1, "a": [true]})", R"({"a":[true],"b":1})"},
      // Steam ids are above 2^53 and must not be rounded.
      {"[76561198000000001, 9007199254740993]", "[76561198000000001,9007199254740993]"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"strength: 5", R"("strength: 5")"},
      {"{} {}", R"("{} {}")"},
      {"[1,]", R"("[1,]")"},
      {"", R"("")"},
  };
  for (const Case& c : cases) EXPECT_EQ(writeJSON(jsonRaw(c.option)), c.sent) << c.option;
}

TEST(ItemsListPageTest, CursorTravelsAsAFormEscapedQueryValue) {
  EXPECT_EQ(pagePath("/tool/items", ""), "/tool/items");
  EXPECT_EQ(pagePath("/tool/items", "after 1001"), "/tool/items?cursor=after+1001");
  // A space travels as +, so a literal + has to become %2B to stay distinct.
  EXPECT_EQ(pagePath("/tool/mint-keys", "a+b/c=&d"), "/tool/mint-keys?cursor=a%2Bb%2Fc%3D%26d");
}

TEST(ItemsListPageTest, ColumnsAlignOnCharactersNotBytes) {
  // Épée is six bytes but four characters, so padding by bytes would leave its row two columns
  // short. An empty last cell keeps the gap before it.
  EXPECT_EQ(
      alignedColumns({{"ID", "NAME", "N"}, {"1001", "Épée", "3"}, {"7", "Sword of Ages", ""}}),
      "ID    NAME           N\n"
      "1001  Épée           3\n"
      "7     Sword of Ages  \n");
}

}  // namespace
}  // namespace gantrix
