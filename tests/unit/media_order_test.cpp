/*
 * Checks the two ways of ordering a gallery: moving one uid to an index, and accepting a complete
 * proposed order. Both work on plain lists of uids, and failureOf turns a refusal into its
 * message, or into an empty string when nothing was refused, so tables can compare texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "media/gallery_order.h"
#include "unit/usage_failure.h"

namespace gantrix {
namespace {

using Order = std::vector<std::string>;

TEST(MediaOrderTest, MoveKeepsTheOthersInOrder) {
  const Order four = {"a", "b", "c", "d"};
  struct Case {
    std::string uid;
    int64_t to;
    Order want;
  };
  // The index is the uid's place in the finished list, counted after it has been taken out: b
  // moved to 3 ends up last, behind d.
  const Case cases[] = {
      {"b", 3, {"a", "c", "d", "b"}},
      {"d", 0, {"d", "a", "b", "c"}},
      {"c", 2, {"a", "b", "c", "d"}},  // its own index: the same order
      {"a", 1, {"b", "a", "c", "d"}},
  };
  for (const Case& c : cases) EXPECT_EQ(reorderMove(four, c.uid, c.to), c.want) << c.uid;
  EXPECT_EQ(four, (Order{"a", "b", "c", "d"}));
}

TEST(MediaOrderTest, MoveRefusesUnknownUidsBeforeBadIndexes) {
  const Order four = {"a", "b", "c", "d"};
  EXPECT_EQ(failureOf([&] { reorderMove(four, "d", 4); }), "--to must be 0-3");
  EXPECT_EQ(failureOf([&] { reorderMove(four, "d", -1); }), "--to must be 0-3");
  // With an unknown uid and a bad index together, the uid is reported. An empty gallery thus never
  // has to name a range of valid indexes.
  EXPECT_EQ(failureOf([&] { reorderMove(four, "e", 9); }),
            "e is not in the gallery (see gantrix media list)");
  EXPECT_EQ(failureOf([&] { reorderMove({}, "a", 0); }),
            "a is not in the gallery (see gantrix media list)");
  EXPECT_EQ(failureOf([&] { reorderMove(four, "A", 0); }),
            "A is not in the gallery (see gantrix media list)");  // uids compare exactly
}

TEST(MediaOrderTest, ValidateReportsTheFirstProblemInListOrder) {
  const Order four = {"a", "b", "c", "d"};
  // The count is checked first, so five uids with a repeated one report the count. After that the
  // list is read from the left: "x b b d" stops at x, "b b x d" at the second b.
  const std::pair<Order, std::string> cases[] = {
      {{"d", "c", "b", "a"}, ""},
      {{"a", "b", "c"}, "give all 4 gallery image uids; got 3"},
      {{"a", "b", "c", "d", "a"}, "give all 4 gallery image uids; got 5"},
      {{"a", "a", "c", "d"}, "a is listed twice"},
      {{"x", "b", "b", "d"}, "x is not in the gallery"},
      {{"b", "b", "x", "d"}, "b is listed twice"},
  };
  for (const auto& [proposed, want] : cases)
    EXPECT_EQ(failureOf([&] { validateOrder(proposed, four); }), want);
  EXPECT_EQ(failureOf([&] { validateOrder({}, {}); }), "");
}

}  // namespace
}  // namespace gantrix
