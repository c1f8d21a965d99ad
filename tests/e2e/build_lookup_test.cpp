// The build lookup of addfiles: a failed lookup is retried and never taken
// for "no build" (which would create a duplicate), and a wrong key or a dead
// service stops the run before anything is packed or created.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e/addfiles_test_support.h"
#include "unit/client_test_server.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kLookupPath = "/api/v1/tool/builds";

class LookupTest : public AddfilesTest {
 protected:
  void SetUp() override {
    dir.write("game.bin", "the game");
    writeManifest({"game.bin"});
  }
  void failLookup(int times, int status = 503) {
    store.addFault(
        {{"method", "GET"}, {"path", kLookupPath}, {"status", status}, {"times", times}});
  }
  // The paths of every request the store received, in order.
  std::vector<std::string> paths() {
    std::vector<std::string> all;
    for (const Json& request : store.requests())
      all.push_back(request["method"].get<std::string>() + " " +
                    request["path"].get<std::string>());
    return all;
  }
};

TEST_F(LookupTest, LookupFailingTwiceIsRetriedAndOneBuildIsCreated) {
  failLookup(2);
  RunResult result = addfiles();
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  std::string retry =
      "  GET " + store.url() + "/tool/builds failed (API error: Service Unavailable); retrying in ";
  EXPECT_THAT(result.out, HasSubstr("Validating files...\nAll 1 files validated\n" + retry +
                                    "1s (1/4)\n" + retry + "2s (2/4)\nCreating zip file...\n"));
  EXPECT_EQ(store.requestsTo(kLookupPath).size(), 3u);
  EXPECT_EQ(store.requestsTo(kCreateBuildPath).size(), 1u);
  EXPECT_EQ(store.state()["builds"].size(), 1u);
}

TEST_F(LookupTest, LookupThatKeepsFailingStopsTheRunBeforePackingOrCreating) {
  struct Case {
    std::string name;
    Environment env;
    int status;  // of the planted fault; 0 for none
    int exitCode;
    size_t lookups;
  };
  Environment wrongKey = env();
  wrongKey["KORVANE_SECRET_KEY"] = "not-the-secret";
  Environment deadService = env();
  deadService["KORVANE_API_URL"] =
      "http://127.0.0.1:" + std::to_string(net::test_server::closedPort()) + "/api/v1";
  const Case cases[] = {
      {"busy service", env(), 503, 2, 5},
      {"wrong key", wrongKey, 0, 2, 1},
      {"dead service", deadService, 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.clearRequests();
    store.clearFaults();
    if (c.status != 0) failLookup(0, c.status);
    RunResult result =
        runGantrix({"addfiles", "--asset", "addfiles.yml"}, {.env = c.env, .cwd = dir.path()});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_THAT(result.out, Not(HasSubstr("Creating zip file")));
    EXPECT_THAT(result.out, Not(HasSubstr("Creating platform build")));
    EXPECT_EQ(paths(), std::vector<std::string>(c.lookups, std::string("GET ") + kLookupPath));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  }
  EXPECT_EQ(store.state()["builds"].size(), 0u);
}

}  // namespace
}  // namespace gantrix::e2e
