/*
 * Drives withRetry with scripted failures and checks the attempts made, the pauses asked for and
 * the progress lines printed. Pauses go to a callback that records or ignores them, so the tests
 * never sleep. Further tests take retryWait and retryBackoff alone, where the wait comes either
 * from the server's Retry-After or from a doubling schedule.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/error.h"
#include "net/retry.h"
#include "net/service_error.h"

namespace gantrix::net {
namespace {

using std::chrono::seconds;

// Runs withRetry over a scripted series of outcomes: an Error to throw, or
// success (nullopt) giving {"attempt": n}.
struct Script {
  std::vector<std::optional<Error>> outcomes;
  std::vector<seconds> pauses;
  std::ostringstream progress;
  int attempts = 0;

  Json run(std::string_view label = "upload") {
    return withRetry(
        progress, label,
        [this]() -> Json {
          // The counter moves before the outcome is used, so a throwing attempt counts too.
          // Running past the script's end makes at() throw std::out_of_range, which is no Error
          // and so passes straight through withRetry.
          const auto& outcome = outcomes.at(attempts++);
          if (outcome) throw *outcome;
          return Json{{"attempt", attempts}};
        },
        [this](seconds pause) { pauses.push_back(pause); });
  }
};

TEST(RetryTest, NetworkErrorsThenSuccess) {
  Script script{
      .outcomes = {networkError("connection reset"), networkError("timed out"), std::nullopt}};
  EXPECT_EQ(script.run(), (Json{{"attempt", 3}}));
  EXPECT_EQ(script.progress.str(),
            "  upload failed (network error: connection reset); retrying in 1s (1/4)\n"
            "  upload failed (network error: timed out); retrying in 2s (2/4)\n");
  EXPECT_EQ(script.pauses, (std::vector<seconds>{seconds(1), seconds(2)}));
}

TEST(RetryTest, GivesUpAfterFiveAttemptsWithTheLastError) {
  Script script;
  // Exactly five outcomes: a sixth attempt would end in std::out_of_range, not in the Error caught
  // below. The numbered texts show which failure comes back.
  for (int i = 1; i <= 5; ++i)
    script.outcomes.push_back(apiError(503, 0, "busy " + std::to_string(i)));
  try {
    script.run("symbols upload");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), "API error: busy 5");
    EXPECT_EQ(error.service().status, 503);
  }
  EXPECT_EQ(script.attempts, 5);
  EXPECT_EQ(script.pauses, (std::vector<seconds>{seconds(1), seconds(2), seconds(4), seconds(8)}));
  // The count in brackets is of retries, not attempts: five attempts leave four pauses, and the
  // fifth failure prints no line.
  EXPECT_EQ(script.progress.str(),
            "  symbols upload failed (API error: busy 1); retrying in 1s (1/4)\n"
            "  symbols upload failed (API error: busy 2); retrying in 2s (2/4)\n"
            "  symbols upload failed (API error: busy 3); retrying in 4s (3/4)\n"
            "  symbols upload failed (API error: busy 4); retrying in 8s (4/4)\n");
}

TEST(RetryTest, RetryLineKeepsTheHintOut) {
  // A nonzero service code is shown in brackets; code 0, as in the busy errors above, leaves them
  // out.
  Script script{.outcomes = {apiError(429, 4290, "slow down"), std::nullopt}};
  script.run();
  EXPECT_EQ(script.progress.str(),
            "  upload failed (API error [4290]: slow down); retrying in 1s (1/4)\n");
}

TEST(RetryTest, ErrorsNotWorthARetryComeBackAtOnce) {
  const std::vector<Error> final = {
      apiError(401, 4025, "bad key"), apiError(200, 4039, "refused"), apiError(404, 0, ""),
      usageError("bad input"),        plainError("disk on fire"),
  };
  for (const Error& error : final) {
    // The second outcome is a success, so a wrong retry would make run() return normally and reach
    // ADD_FAILURE.
    Script script{.outcomes = {error, std::nullopt}};
    try {
      script.run();
      ADD_FAILURE() << "retried: " << error.text();
    } catch (const Error& thrown) {
      EXPECT_EQ(thrown.text(), error.text());
      EXPECT_EQ(thrown.kind(), error.kind());
    }
    EXPECT_EQ(script.attempts, 1) << error.text();
    EXPECT_EQ(script.progress.str(), "") << error.text();
  }
}

// Only Error takes part in retrying. Another exception type leaves on the first attempt with its
// own type intact.
TEST(RetryTest, ForeignExceptionsPassThrough) {
  std::ostringstream progress;
  int attempts = 0;
  EXPECT_THROW(withRetry(
                   progress, "upload",
                   [&]() -> Json {
                     ++attempts;
                     throw std::runtime_error("boom");
                   },
                   [](seconds) {}),
               std::runtime_error);
  EXPECT_EQ(attempts, 1);
}

// A service error whose reply carried Retry-After: `after` seconds.
Error askedToWait(int status, int64_t after) {
  // The failure is taken out, given a wait and wrapped again with the same text, so messages still
  // read "API error: busy".
  Error error = apiError(status, 0, "busy");
  ServiceFailure failure = error.service();
  failure.retryAfter = after;
  return Error(failure, error.text());
}

TEST(RetryTest, WaitFollowsRetryAfterOnlyOnBusyRepliesAndWithinTheCap) {
  struct Case {
    Error error;
    int n;
    int64_t want;
    bool serverAsked;
    std::string text;
  };
  // The server's wait counts only for 429 and 503 and is cut to 60 seconds. A wait of 0 is still
  // an answer from the server, unlike no wait at all: attempt 2 gives 0s for the first and 2s for
  // the second.
  const Case cases[] = {
      {askedToWait(503, 12), 1, 12, true, "12s (server asked)"},
      {askedToWait(429, 3), 4, 3, true, "3s (server asked)"},
      {askedToWait(429, 0), 2, 0, true, "0s (server asked)"},
      // A long wait would hold a CI job hostage; the store gets a minute.
      {askedToWait(503, 3600), 1, 60, true, "1m0s (server asked)"},
      {askedToWait(429, INT64_MAX), 1, 60, true, "1m0s (server asked)"},
      // Other statuses, and busy replies that name no wait, back off as usual.
      {askedToWait(500, 12), 3, 4, false, "4s"},
      {askedToWait(502, 12), 1, 1, false, "1s"},
      {apiError(503, 0, "busy"), 2, 2, false, "2s"},
      {networkError("connection reset"), 4, 8, false, "8s"},
  };
  for (const Case& c : cases) {
    RetryWait wait = retryWait(c.error, c.n);
    EXPECT_EQ(wait.duration, seconds(c.want)) << c.text;
    EXPECT_EQ(wait.serverAsked, c.serverAsked) << c.text;
    EXPECT_EQ(retryWaitText(wait), c.text);
  }
}

TEST(RetryTest, RetryLineAndPauseUseTheServersWait) {
  // The second pause is 2s, not 1s: the schedule goes by the number of the failed attempt, even
  // when the server set the earlier wait.
  Script script{.outcomes = {askedToWait(429, 12), apiError(503, 0, "busy"), std::nullopt}};
  script.run("GET http://store/api/v1/tool/info");
  EXPECT_EQ(script.progress.str(),
            "  GET http://store/api/v1/tool/info failed (API error: busy); retrying in 12s (server "
            "asked) (1/4)\n"
            "  GET http://store/api/v1/tool/info failed (API error: busy); retrying in 2s (2/4)\n");
  EXPECT_EQ(script.pauses, (std::vector<seconds>{seconds(12), seconds(2)}));
}

TEST(RetryTest, ACallerTestDecidesWhatIsRetried) {
  std::ostringstream progress;
  int attempts = 0;
  auto operation = [&]() -> Json {
    ++attempts;
    // Network errors are retried by default, so it is the caller's test returning false that stops
    // this after one attempt.
    throw networkError("connection refused");
  };
  EXPECT_THROW(
      withRetry(
          progress, "POST x", operation, [](seconds) {}, [](const Error&) { return false; }),
      Error);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(progress.str(), "");
}

TEST(RetryTest, BackoffSchedule) {
  // The wait is 2^(n-1) seconds up to 30: n = 5 gives 16, and n = 6 would give 32 but is cut. The
  // entry for 1000 checks that a huge n still lands on the cap instead of overflowing.
  const std::pair<int, int> table[] = {{1, 1},  {2, 2},  {3, 4},   {4, 8},
                                       {5, 16}, {6, 30}, {10, 30}, {1000, 30}};
  for (auto [n, want] : table) EXPECT_EQ(retryBackoff(n), seconds(want)) << n;
  EXPECT_EQ(durationText(seconds(8)), "8s");
  EXPECT_EQ(durationText(seconds(30)), "30s");
  EXPECT_EQ(durationText(seconds(90)), "1m30s");
}

}  // namespace
}  // namespace gantrix::net
