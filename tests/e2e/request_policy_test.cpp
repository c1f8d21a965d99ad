// How runs treat the store's requests: Retry-After is honoured, --verbose
// traces each exchange without the key, and a moved API URL without a moved
// upload URL is warned about.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "e2e/support/harness.h"
#include "text/json.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

// Plants faults in an emulated store, or changes the environment of a run, and then checks what
// gantrix writes to standard error and which requests reached the store. A fault here answers one
// request and the retry gets the normal reply, so a run that meets one still exits with 0.
// Expected messages are built from store.url(), which already includes the /api/v1 part.
struct ServiceRunTest : testing::Test {
  TempDir dir;
  Devstore store;
  RunResult run(std::vector<std::string> args, Environment env) {
    return runGantrix(args, {.env = std::move(env), .cwd = dir.path()});
  }
  // Uses the store's full environment; tests that need to change a variable pass an edited copy to
  // the overload above.
  RunResult run(std::vector<std::string> args) { return run(std::move(args), store.env()); }
};

TEST_F(ServiceRunTest, RetryAfterIsWaitedOutAndAnnounced) {
  store.addFault({{"method", "GET"},
                  {"path", "/api/v1/tool/info"},
                  {"status", 503},
                  {"headers", {{"Retry-After", "1"}}}});
  RunResult result = run({"info", "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "  GET " + store.url() +
                            "/tool/info failed (API error: Service Unavailable); retrying in 1s "
                            "(server asked) (1/4)\n");
  std::vector<Json> requests = store.requestsTo("/api/v1/tool/info");
  ASSERT_EQ(requests.size(), 2u);
  // Both times are taken from the store's log, so the gap covers the wait between requests and not
  // the start of the program. Only a lower bound is checked, as a slow machine can only lengthen
  // it.
  EXPECT_GE(requests[1]["received_ms"].get<int64_t>() - requests[0]["received_ms"].get<int64_t>(),
            1000);
}

TEST_F(ServiceRunTest, VerboseTracesEachExchangeWithoutTheKey) {
  store.addFault({{"method", "GET"}, {"path", "/api/v1/tool/builds"}, {"status", 503}});
  Environment env = store.env();
  // Changes this test's copy only. The fault has no Retry-After, so the server asks for no
  // particular wait.
  env["GANTRIX_RETRY_SCALE"] = "0";
  RunResult result = run({"builds", "list", "--os", "linux", "--verbose"}, env);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string url = std::regex_replace(store.url(), std::regex("\\."), "\\.");
  std::regex twoLines("HTTP GET " + url +
                      "/tool/builds 503 \\(sent 0 B, received \\d+ B, \\d+ ms, request id "
                      "devstore-0\\)\n"
                      "HTTP GET " +
                      url +
                      "/tool/builds 200 \\(sent 0 B, received \\d+ B, \\d+ ms, request id "
                      "devstore-1\\)\n");
  // The whole of standard error must be these two lines, one for the 503 and one for the retry.
  // Received bytes and milliseconds vary between runs and are matched as digits only.
  EXPECT_TRUE(std::regex_match(result.err, twoLines)) << result.err;
  // Both halves of the key are looked for in both streams, since a leak into either would count.
  for (const std::string& secret : {store.accessToken(), store.secretKey()}) {
    EXPECT_THAT(result.err, Not(HasSubstr(secret)));
    EXPECT_THAT(result.out, Not(HasSubstr(secret)));
  }
  // Without --verbose, nothing of the kind.
  EXPECT_THAT(run({"builds", "list"}).err, Not(HasSubstr("HTTP GET")));
}

TEST_F(ServiceRunTest, MovedAPIURLWithDefaultUploadURLIsWarnedOnce) {
  const std::string warning =
      "Warning: the API URL is " + store.url() +
      " but the upload URL is the default; build files still go to "
      "https://upload.korvane.games/api/v1. Set KORVANE_UPLOAD_URL (or --upload) as well.\n";
  Environment apiOnly = store.env();
  // The store's environment moves both URLs; removing this one leaves the upload URL at its
  // default.
  apiOnly.erase("KORVANE_UPLOAD_URL");
  struct Case {
    std::string name;
    Environment env;
    std::string err;
  };
  const Case cases[] = {
      {"api only", apiOnly, warning},
      {"both", store.env(), ""},
  };
  for (const Case& c : cases) {
    RunResult result = run({"info", "--json"}, c.env);
    EXPECT_EQ(result.exitCode, 0) << c.name;
    // Exact comparison proves that the warning comes once and alone, and that the run with both
    // URLs moved prints nothing.
    EXPECT_EQ(result.err, c.err) << c.name;
  }
}

}  // namespace
}  // namespace gantrix::e2e
