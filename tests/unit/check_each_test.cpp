// Checks spread over threads must fail as a loop in order would: with the
// error of the lowest item that fails, however the items fall to threads.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "sys/check_each.h"

namespace gantrix {
namespace {

TEST(CheckEachTest, TheLowestFailureWinsOnAnyNumberOfThreads) {
  struct Case {
    const char* name;
    size_t count;
    std::set<size_t> failing;
  };
  const Case cases[] = {
      {"nothing to check", 0, {}},
      {"all pass", 1000, {}},
      {"the first item", 1000, {0}},
      {"the last item", 1000, {999}},
      // Late chunks fail first in time when threads race ahead; the early one
      // must still be the one reported.
      {"several, in different chunks", 5000, {4990, 2000, 130, 131}},
      {"one short list", 3, {2}},
  };
  for (const Case& c : cases) {
    for (unsigned threads : {1u, 2u, 8u, 64u}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
      std::atomic<size_t> checked{0};
      std::vector<std::atomic<int>> seen(c.count);
      auto check = [&](size_t i) {
        ++checked;
        ++seen[i];
        if (c.failing.count(i) != 0) throw std::runtime_error("item " + std::to_string(i));
      };
      if (c.failing.empty()) {
        EXPECT_NO_THROW(checkEach(c.count, threads, check));
        EXPECT_EQ(checked.load(), c.count);
      } else {
        try {
          checkEach(c.count, threads, check);
          ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& error) {
          EXPECT_EQ(std::string(error.what()), "item " + std::to_string(*c.failing.begin()));
        }
      }
      // Every item before the reported one was checked, none twice.
      const size_t before = c.failing.empty() ? c.count : *c.failing.begin();
      for (size_t i = 0; i < c.count; ++i) {
        if (i < before) {
          EXPECT_EQ(seen[i].load(), 1) << i;
        }
        EXPECT_LE(seen[i].load(), 1) << i;
      }
    }
  }
}

}  // namespace
}  // namespace gantrix
