// The emulator's POST /tool/upload/build fed hand-made bodies: the names it
// takes for a platform, an app and an engine version, on the edges of each
// rule. The tool checks the same names before sending, so only direct
// requests show what the store itself accepts.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "e2e/support/harness.h"

namespace gantrix::e2e {
namespace {

class BuildCreateRouteTest : public testing::Test {
 protected:
  // The error code of the reply to a build with these members added to a
  // valid one; 0 when the build was made.
  int64_t create(const Json& changes) {
    Json body = {{"version", "1.0.0"},
                 {"build_type", "game"},
                 {"os", "linux"},
                 {"arch", "x86_64"},
                 {"channel", "stable"}};
    body.update(changes);
    httplib::Client client("127.0.0.1", store.port());
    httplib::Headers key = {{"X-Access-Token", store.accessToken()},
                            {"X-Secret-Key", store.secretKey()}};
    auto result = client.Post("/api/v1/tool/upload/build", key, body.dump(), "application/json");
    EXPECT_TRUE(result);
    if (!result) return -1;
    Json reply = parseJSON(result->body);
    if (result->status == 200) return 0;
    return reply["error"]["code"].get<int64_t>();
  }

  Devstore store;
};

TEST_F(BuildCreateRouteTest, PlatformNames) {
  for (const char* os : {"windows", "macos", "linux", "android", "ios", "web", "any"})
    EXPECT_EQ(create({{"os", os}}), 0) << os;
  for (const char* arch : {"x86_64", "x86", "arm64", "arm32", "arm", "universal", "wasm32", "wasm"})
    EXPECT_EQ(create({{"arch", arch}}), 0) << arch;
  const std::string longest = "a" + std::string(31, '_');
  for (const std::string& channel : {std::string("beta_2-rc"), std::string("0"), longest})
    EXPECT_EQ(create({{"channel", channel}}), 0) << channel;

  const Json refused[] = {
      {{"os", "Windows"}},    {{"os", "win"}},        {{"os", "linux "}},
      {{"arch", "amd64"}},    {{"arch", "X86_64"}},   {{"channel", "Beta"}},
      {{"channel", "-beta"}}, {{"channel", "_beta"}}, {{"channel", longest + "b"}},
      {{"channel", "be.ta"}}, {{"channel", ""}},      {{"os", ""}},
  };
  for (const Json& changes : refused) EXPECT_EQ(create(changes), 4041) << changes.dump();
  // None of the three is fine too: a build without a platform.
  EXPECT_EQ(create({{"os", ""}, {"arch", ""}, {"channel", ""}}), 0);
}

TEST_F(BuildCreateRouteTest, AppIDsAndEngineVersions) {
  const std::string longest = "a" + std::string(31, '-');
  struct Case {
    Json changes;
    int64_t code;
  };
  const Case cases[] = {
      {{{"app", "editor-2"}}, 0},
      {{{"app", longest}}, 0},
      {{{"app", longest + "a"}}, 4026},
      {{{"app", "-editor"}}, 4026},
      {{{"app", "my_editor"}}, 4026},
      {{{"app", "Editor"}}, 4026},
      {{{"engine_version", "4"}}, 0},
      {{{"engine_version", "4.3.0.1"}}, 0},
      {{{"engine_version", "5.1.0-beta.2"}}, 0},
      {{{"engine_version", "4.3.0.1.2"}}, 4026},
      {{{"engine_version", "4..3"}}, 4026},
      {{{"engine_version", "4.3."}}, 4026},
      {{{"engine_version", "v4.3"}}, 4026},
      {{{"engine_version", "4.3-"}}, 4026},
      {{{"engine_version", "4.3-Beta"}}, 4026},
      {{{"engine_version", "4.3-rc-1"}}, 4026},
  };
  for (const Case& c : cases) EXPECT_EQ(create(c.changes), c.code) << c.changes.dump();
}

}  // namespace
}  // namespace gantrix::e2e
