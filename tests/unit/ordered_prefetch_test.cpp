// Items prepared ahead on helper threads must reach the caller as preparing
// them in order on its own thread would give them: each item's own result or
// failure, each prepared once, never further ahead than allowed, and a caller
// that stops early must not wait for the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "sys/ordered_prefetch.h"

namespace gantrix {
namespace {

TEST(OrderedPrefetchTest, ItemsComeInOrderWithTheirOwnResultOrFailure) {
  struct Case {
    const char* name;
    size_t count, failing, stopAt;  // failing and stopAt: count for none
  };
  const Case cases[] = {
      {"nothing to prepare", 0, 0, 0},      {"one item", 1, 1, 1},
      {"a long list", 500, 500, 500},       {"the first item fails", 500, 0, 500},
      {"a late item fails", 500, 333, 500}, {"the caller stops early", 500, 500, 10},
  };
  for (const Case& c : cases) {
    for (unsigned helpers : {0u, 1u, 3u, 8u}) {
      for (size_t ahead : {1u, 4u, 64u}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(helpers) + " helpers, " +
                     std::to_string(ahead) + " ahead");
        std::vector<std::atomic<int>> prepared(c.count);
        std::atomic<size_t> taken{0};
        std::atomic<bool> tooFarAhead{false};
        {
          OrderedPrefetch<std::string> prefetch(c.count, helpers, ahead, [&](size_t i) {
            ++prepared[i];
            // The item being taken may already count as taken inside.
            if (i > taken.load() + ahead) tooFarAhead = true;
            if (i == c.failing) throw std::runtime_error("item " + std::to_string(i) + " failed");
            return "item " + std::to_string(i);
          });
          for (size_t i = 0; i < std::min(c.count, c.stopAt); ++i) {
            if (i == c.failing) {
              EXPECT_THROW(
                  try { prefetch.take(i); } catch (const std::runtime_error& error) {
                    EXPECT_EQ(std::string(error.what()), "item " + std::to_string(i) + " failed");
                    throw;
                  },
                  std::runtime_error);
              break;
            }
            EXPECT_EQ(prefetch.take(i), "item " + std::to_string(i));
            ++taken;
          }
        }
        EXPECT_FALSE(tooFarAhead.load());
        const size_t reached = std::min({c.count, c.stopAt, c.failing + 1});
        for (size_t i = 0; i < c.count; ++i) {
          if (i < reached) {
            EXPECT_EQ(prepared[i].load(), 1) << i;
          }
          EXPECT_LE(prepared[i].load(), 1) << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace gantrix
