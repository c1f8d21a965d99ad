// How runs treat the store's requests: Retry-After is honoured, --verbose
// traces each exchange without the key, and a moved API URL without a moved
// upload URL is warned about by the commands that upload, without the key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "e2e/support/harness.h"
#include "text/json.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

// Runs gantrix against an emulated store and judges it by its exit code, its exact stderr and the
// emulator's own request log. Each test has its own temporary directory as working directory and
// its own emulator, so faults and logged requests don't carry over. A test plants its fault or
// writes its input files first, then starts the run. Where settings matter, it copies the
// emulator's environment, edits the copy and passes it in; otherwise the shorter overload passes
// the environment unchanged.
struct ServiceRunTest : testing::Test {
  TempDir dir;
  Devstore store;
  RunResult run(std::vector<std::string> args, Environment env) {
    return runGantrix(args, {.env = std::move(env), .cwd = dir.path()});
  }
  RunResult run(std::vector<std::string> args) { return run(std::move(args), store.env()); }
};

TEST_F(ServiceRunTest, RetryAfterIsWaitedOutAndAnnounced) {
  // With no "times" field the fault answers one request only, so the retry gets a normal reply and
  // the run exits 0.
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
  // Both times come from the emulator's log. Only a lower bound is checked, because a slow machine
  // can lengthen the gap but nothing may shorten it below the second asked for.
  EXPECT_GE(requests[1]["received_ms"].get<int64_t>() - requests[0]["received_ms"].get<int64_t>(),
            1000);
}

TEST_F(ServiceRunTest, VerboseTracesEachExchangeWithoutTheKey) {
  // One failure followed by one success gives two exchanges to trace, numbered 0 and 1 in their
  // request ids.
  store.addFault({{"method", "GET"}, {"path", "/api/v1/tool/builds"}, {"status", 503}});
  Environment env = store.env();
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
  // regex_match has to consume all of stderr, so any further line there, such as a retry notice,
  // fails the test.
  EXPECT_TRUE(std::regex_match(result.err, twoLines)) << result.err;
  for (const std::string& secret : {store.accessToken(), store.secretKey()}) {
    EXPECT_THAT(result.err, Not(HasSubstr(secret)));
    EXPECT_THAT(result.out, Not(HasSubstr(secret)));
  }
  // Without --verbose, nothing of the kind.
  EXPECT_THAT(run({"builds", "list"}).err, Not(HasSubstr("HTTP GET")));
}

TEST_F(ServiceRunTest, MovedAPIURLIsWarnedAboutOnlyByCommandsThatUpload) {
  auto warning = [](const std::string& url) {
    return "Warning: the API URL is " + url +
           " but the upload URL is the default; build files still go to "
           "https://upload.korvane.games/api/v1. Set KORVANE_UPLOAD_URL (or --upload) as well.\n";
  };
  dir.write("game.bin", "the game");
  dir.write("game.sym", moduleFile("game"));
  dir.write("pack/a.lua", "hello");
  dir.write("addfiles.yml",
            "version: v1\nspec: addfiles\nasset:\n  type: game\n  version: 1.0.0\n  os: linux\n"
            "  arch: x86_64\n  channel: stable\n  files:\n    - file: game.bin\n");
  const std::string build =
      "version: v1\nspec: build\nasset:\n  title: Night Run\n  type: game\n  description: A game\n"
      "  version: 1.0.0\n  os: linux\n";
  dir.write("build.yml", build);
  dir.write("build-symbols.yml", build + "  symbols: game.sym\n");
  // Erasing the upload URL leaves only the API URL pointing at the emulator, which is the state
  // the warning is for.
  Environment apiOnly = store.env();
  apiOnly.erase("KORVANE_UPLOAD_URL");
  struct Case {
    std::vector<std::string> args;  // the uploading ones as dry runs: nothing leaves loopback
    bool warns;
  };
  // The three build cases show that the command's name doesn't decide: build warns only when it
  // has symbols to send, whether the asset file or --symbols names them.
  const Case cases[] = {
      {{"info"}, false},
      {{"builds", "list"}, false},
      {{"media", "list"}, false},
      {{"build", "--asset", "build.yml", "--dry-run"}, false},
      {{"build", "--asset", "build-symbols.yml", "--dry-run"}, true},
      {{"build", "--asset", "build.yml", "--symbols", "game.sym", "--dry-run"}, true},
      {{"addfiles", "--asset", "addfiles.yml", "--dry-run"}, true},
      {{"symbols", "--build-id", kBuild, "game.sym", "--dry-run"}, true},
      {{"lobby", "publish", "--dir", "pack", "--dry-run"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult result = run(c.args, apiOnly);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, c.warns ? warning(store.url()) : "");
    // With both URLs set, nobody warns.
    EXPECT_THAT(run(c.args).err, Not(HasSubstr("Warning:")));
  }

  // The URL as errors show it: trimmed and without the key.
  Environment keyInPath = apiOnly;
  // The space and tab test the trimming, and each half of the key forms a path segment of its own.
  keyInPath["KORVANE_API_URL"] =
      " " + store.origin() + "/api/" + store.secretKey() + "/" + store.accessToken() + "\t";
  RunResult result = run({"symbols", "--build-id", kBuild, "game.sym", "--dry-run"}, keyInPath);
  EXPECT_EQ(result.exitCode, 2) << result.err;  // the emulator knows no such path
  // The error of the failed request follows the warning, so only the first line is compared.
  // Without a newline, npos + 1 wraps to 0 and the empty string fails the comparison.
  std::string firstLine = result.err.substr(0, result.err.find('\n') + 1);
  EXPECT_EQ(firstLine, warning(store.origin() + "/api/[redacted]/[redacted]"));
}

}  // namespace
}  // namespace gantrix::e2e
