/*
 * Checks that retryAfterSeconds reads a count of seconds or an HTTP date in three spellings, and
 * gives nullopt for text that is neither.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/retry_after.h"

namespace gantrix::net {
namespace {

TEST(RetryAfterTest, SecondsOrAnHttpDate) {
  // Sun, 06 Nov 1994 08:49:37 GMT
  const std::time_t now = 784111777;
  struct Case {
    std::string value;
    std::optional<int64_t> want;
  };
  // Dates become a wait measured from now: 08:50:07 less 08:49:37 is 30. A count too large for
  // int64_t saturates.
  const Case cases[] = {
      {"12", 12},
      {" 7 ", 7},
      {"0", 0},
      {"99999999999999999999999", INT64_MAX},
      {"Sun, 06 Nov 1994 08:50:07 GMT", 30},
      {"Sunday, 06-Nov-94 08:49:47 GMT", 10},
      {"Sun Nov  6 08:51:37 1994", 120},
      // A date gone by means: now.
      {"Sun, 06 Nov 1994 08:00:00 GMT", 0},
      {"", std::nullopt},
      {"soon", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(retryAfterSeconds(c.value, now), c.want) << c.value;
}

}  // namespace
}  // namespace gantrix::net
