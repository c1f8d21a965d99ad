#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>

#include "core/error.h"
#include "net/service_error.h"

namespace gantrix {
namespace {

TEST(ErrorTest, ExitCodeFollowsKindThroughWrapping) {
  struct Case {
    Error error;
    int want;
  };
  const Case cases[] = {
      {usageError("bad"), 1},
      {plainError("bad"), 1},
      {networkError("refused"), 3},
      {net::apiError(500, 0, ""), 2},
      {net::apiError(401, 4025, "no").wrapped("failed to upload: "), 2},
      {networkError("refused").wrapped("symbols: "), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(exitCode(c.error), c.want) << c.error.text();
}

// Whatever a library throws reaches the user as the one error type, an
// allocation failure with words rather than "std::bad_alloc".
TEST(ErrorTest, ForeignExceptionsBecomeErrors) {
  EXPECT_EQ(errorOf(std::bad_alloc()).text(), "out of memory");
  EXPECT_EQ(errorOf(std::make_exception_ptr(std::bad_alloc())).text(), "out of memory");
  EXPECT_EQ(errorOf(std::runtime_error("odd")).text(), "odd");
  EXPECT_EQ(errorOf(std::make_exception_ptr(42)).text(), "unknown failure");
  Error usage = errorOf(std::make_exception_ptr(usageError("mine")));
  EXPECT_TRUE(usage.isUsage());
  EXPECT_EQ(usage.text(), "mine");
}

TEST(ErrorTest, ServiceErrorText) {
  EXPECT_EQ(net::apiError(500, 0, "").text(), "API error: HTTP 500");
  EXPECT_EQ(net::apiError(502, 0, "Bad Gateway").text(), "API error: Bad Gateway");
  EXPECT_EQ(net::apiError(200, 4039, "gone").text(),
            "API error [4039]: gone\n  hint: the build was not found for this deploy key's game.");
  EXPECT_EQ(net::apiError(400, 4166, "x").text(),
            "API error [4166]: x\n  hint: a filter is invalid. os: windows, macos, linux, android, "
            "ios, web, any; arch: x86_64, x86, arm64, arm32, arm, universal, wasm32, wasm.");
  EXPECT_EQ(net::firstLine(net::apiError(429, 4290, "slow down")), "API error [4290]: slow down");
}

TEST(ErrorTest, RetryableErrors) {
  EXPECT_TRUE(net::shouldRetry(networkError("reset")));
  EXPECT_TRUE(net::shouldRetry(net::apiError(429, 4290, "")));
  EXPECT_TRUE(net::shouldRetry(net::apiError(503, 0, "")));
  EXPECT_FALSE(net::shouldRetry(net::apiError(401, 4025, "")));
  EXPECT_FALSE(net::shouldRetry(net::apiError(200, 0, "not json")));
  EXPECT_FALSE(net::shouldRetry(usageError("bad")));
}

}  // namespace
}  // namespace gantrix
