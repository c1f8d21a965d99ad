/*
 * Checks formEncode, which sorts by key but keeps each key's values in order, and the two
 * escapers. A key without values vanishes, while an empty value leaves "app=".
 */
#include <gtest/gtest.h>

#include <string>

#include "text/form.h"

namespace gantrix {
namespace {

TEST(FormTest, EncodesSortedPairsInListOrder) {
  FormValues values = {
      {"page_size", {"100"}}, {"a b", {"x y"}}, {"os", {"2", "1"}}, {"unused", {}}, {"app", {""}}};
  EXPECT_EQ(formEncode(values), "a+b=x+y&app=&os=2&os=1&page_size=100");
  EXPECT_EQ(formEncode({}), "");
}

TEST(FormTest, EscapesEverythingButUnreserved) {
  struct Case {
    std::string text;
    std::string form;
    std::string path;
  };
  // The escapers differ on a space, + against %20, and on a path that is just "." or "..", whose
  // dots pathEscape encodes.
  const Case cases[] = {
      {"AZaz09-_.~", "AZaz09-_.~", "AZaz09-_.~"},
      {"1.0 beta", "1.0+beta", "1.0%20beta"},
      {"a/b?c=d&e#f%+", "a%2Fb%3Fc%3Dd%26e%23f%25%2B", "a%2Fb%3Fc%3Dd%26e%23f%25%2B"},
      {"caf\xc3\xa9", "caf%C3%A9", "caf%C3%A9"},
      {std::string("\0\n", 2), "%00%0A", "%00%0A"},
      {".", ".", "%2E"},
      {"..", "..", "%2E%2E"},
      {"...", "...", "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formEscape(c.text), c.form) << c.text;
    EXPECT_EQ(pathEscape(c.text), c.path) << c.text;
  }
}

}  // namespace
}  // namespace gantrix
