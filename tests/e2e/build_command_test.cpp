// `gantrix build` end to end: one build per platform in order, the options
// that replace the platforms, every local refusal before the first request,
// symbols after the build, images after the symbols, and replies that name
// the build only by build_uid.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/support/decodable_images.h"
#include "e2e/support/harness.h"

namespace gantrix::e2e {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Runs gantrix build in a working directory of its own against the emulator, then compares what
// the store received with what the run printed. A test writes build.yml through manifest(), starts
// the command through run(), and reads the traffic back through createBodies() for the build
// requests alone or paths() for the order of all requests. The request log grows with each run, so
// tests that count requests per case clear it first. Replies the emulator would not give by itself
// are planted as faults.
constexpr const char* kCreatePath = "/api/v1/tool/upload/build";

// assetLines lands inside the asset mapping, so its lines need an indent of two spaces or more and
// a final newline; a line with less indent would end the mapping.
std::string manifest(const std::string& assetLines) {
  return "version: v1\nspec: build\nasset:\n  title: Night Run\n  type: game\n"
         "  description: A racing game\n  version: 1.2.0\n" +
         assetLines;
}

class BuildCommandTest : public testing::Test {
 protected:
  // Puts the subcommand first and points TMPDIR at a directory of the test's own, so a leftover
  // archive can be found there.
  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "build");
    Environment env = store.env();
    env["TMPDIR"] = tmp.path().string();
    return runGantrix(args, {.env = env, .cwd = dir.path()});
  }
  // The bodies of the build requests the emulator received, in order.
  std::vector<Json> createBodies() {
    std::vector<Json> bodies;
    for (const Json& request : store.requestsTo(kCreatePath))
      bodies.push_back(request["body"]["json"]);
    return bodies;
  }
  // Paths alone, without methods, in the order the store logged them; an empty result means that
  // no request reached it.
  std::vector<std::string> paths() {
    std::vector<std::string> found;
    for (const Json& request : store.requests()) found.push_back(request["path"]);
    return found;
  }

  // dir is the working directory and tmp the TMPDIR of each run. GoogleTest makes a new fixture
  // object per test, so no test sees another's files or builds.
  TempDir dir;
  TempDir tmp;
  Devstore store;
};

TEST_F(BuildCommandTest, OneBuildPerPlatformInManifestOrder) {
  dir.write("build.yml", manifest("  engine_version: \"4.3\"\n  platforms:\n"
                                  "    - os: windows\n"
                                  "    - os: linux\n      arch: arm64\n      channel: beta\n"
                                  "    - os: macos\n      arch: universal\n"));
  RunResult result = run({"--asset", "build.yml"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  std::vector<Json> bodies = createBodies();
  ASSERT_EQ(bodies.size(), 3u);
  // The whole body is compared, so an extra or missing key fails too. windows gives only its os,
  // so arch x86_64 and channel stable are the defaults, and the title is sent both as title and as
  // build.
  EXPECT_EQ(bodies[0], Json::parse(R"({"arch":"x86_64","build":"Night Run","build_type":"game",
              "channel":"stable","description":"A racing game","engine_version":"4.3",
              "os":"windows","title":"Night Run","version":"1.2.0"})"));
  EXPECT_EQ(bodies[1]["os"], "linux");
  EXPECT_EQ(bodies[1]["arch"], "arm64");
  EXPECT_EQ(bodies[1]["channel"], "beta");
  EXPECT_EQ(bodies[2]["arch"], "universal");

  // Three blocks of lines, each naming the id the emulator gave that build.
  Json builds = store.state()["builds"];
  // The ids are known only from the store, and pairing them with platforms[i] relies on its builds
  // standing in the order they were made.
  ASSERT_EQ(builds.size(), 3u);
  std::string expected;
  const char* platforms[] = {"windows/x86_64  channel=stable", "linux/arm64  channel=beta",
                             "macos/universal  channel=stable"};
  for (size_t i = 0; i < 3; ++i) {
    std::string id = builds[i]["build_id"];
    expected +=
        "Uploading build information...\nBuild ready for crash reporters and CI.\n"
        "  platform: " +
        std::string(platforms[i]) + "\n  build_id: " + id + "\n  KORVANE_GAMES_BUILD_ID=" + id +
        "\n  Crash reporter: X-App-Id= X-Build-Id=" + id + "\n";
  }
  EXPECT_EQ(result.out, expected + "Upload completed successfully\n");
}

TEST_F(BuildCommandTest, PlatformOptionsAndManifestsWithoutPlatform) {
  struct Case {
    const char* name;
    std::string assetLines;
    std::vector<std::string> options;
    Json platform;  // os, arch, channel of the one request; null: no such keys
  };
  const std::string three =
      "  platforms:\n    - os: windows\n    - os: macos\n    - os: web\n      arch: wasm32\n";
  // An option drops the platforms list and goes back to the top-level keys. In the second case
  // --os gives linux while arm64 and beta come from the top level; in the third --channel gives
  // nightly, the top-level os gives windows and x86_64 is the default. These cases make one
  // request each, though the list has three entries.
  const Case cases[] = {
      {"--os replaces the list",
       three,
       {"--os", "linux"},
       {{"os", "linux"}, {"arch", "x86_64"}, {"channel", "stable"}}},
      {"--os keeps the top-level arch and channel",
       three + "  os: windows\n  arch: arm64\n  channel: beta\n",
       {"--os", "linux"},
       {{"os", "linux"}, {"arch", "arm64"}, {"channel", "beta"}}},
      {"--channel alone uses the top-level os",
       three + "  os: windows\n",
       {"--channel", "nightly"},
       {{"os", "windows"}, {"arch", "x86_64"}, {"channel", "nightly"}}},
      {"no platform anywhere", "", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.clearRequests();
    dir.write("build.yml", manifest(c.assetLines));
    std::vector<std::string> args = {"--asset", "build.yml"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult result = run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<Json> bodies = createBodies();
    ASSERT_EQ(bodies.size(), 1u);
    // With no platform the keys must be absent, not sent empty, and no platform line is printed.
    if (c.platform.is_null()) {
      for (const char* key : {"os", "arch", "channel"})
        EXPECT_FALSE(bodies[0].contains(key)) << key;
      EXPECT_THAT(result.out, testing::Not(HasSubstr("platform:")));
    } else {
      for (const char* key : {"os", "arch", "channel"}) EXPECT_EQ(bodies[0][key], c.platform[key]);
    }
  }
}

TEST_F(BuildCommandTest, LocalRefusalsComeBeforeAnyRequest) {
  dir.write("bad.png", fixtures::png(640, 480));  // too small for a screenshot
  dir.write("good.png", fixtures::decodablePNG(1920, 1080));
  dir.write("syms/game.sym", moduleFile("game"));
  dir.write("addfiles.yml",
            "version: v1\nspec: addfiles\nasset:\n  type: game\n  version: 1.0.0\n  os: linux\n"
            "  arch: x86_64\n  channel: stable\n  files:\n    - file: game.pak\n");
  const std::string two = "  platforms:\n    - os: windows\n    - os: linux\n";
  struct Case {
    const char* name;
    std::string manifestText;  // empty: use addfiles.yml as the asset
    std::vector<std::string> options;
    std::string error;
  };
  // The last entry leaves error empty because only the file name is checked there. Its good image
  // comes first, so a run that sent images while still checking the rest would show up as a
  // request.
  const Case cases[] = {
      {"another spec",
       "",
       {},
       "Error: addfiles.yml has spec \"addfiles\"; gantrix build needs spec: build\n"},
      {"--arch without any os",
       manifest(two),
       {"--arch", "arm64"},
       "Error: --arch and --channel need --os (or os in build.yml)\n"},
      {"symbols with two platforms",
       manifest(two + "  symbols: syms\n"),
       {},
       "Error: symbols belong to one build: use a single platform (--os/--arch) with --symbols, "
       "or run gantrix symbols per build_id\n"},
      {"a bad gallery image after a good one",
       manifest("  os: linux\n  media:\n    gallery:\n      - good.png\n      - bad.png\n"),
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.clearRequests();
    std::string asset = c.manifestText.empty() ? "addfiles.yml" : "build.yml";
    if (!c.manifestText.empty()) dir.write("build.yml", c.manifestText);
    std::vector<std::string> args = {"--asset", asset};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult result = run(args);
    EXPECT_EQ(result.exitCode, 1);
    if (c.error.empty())
      EXPECT_THAT(result.err, HasSubstr("bad.png"));
    else
      EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(paths().empty()) << store.requests().dump();
  }
  EXPECT_TRUE(store.state()["builds"].empty());
}

TEST_F(BuildCommandTest, SymbolsThenImagesAfterTheBuild) {
  dir.write("syms/game.sym", moduleFile("game"));
  dir.write("syms/engine.sym", moduleFile("engine"));
  dir.write("shot.png", fixtures::decodablePNG(1920, 1080));
  dir.write("build.yml",
            manifest("  os: linux\n  symbols: syms\n  media:\n    gallery:\n      - shot.png\n"));
  RunResult result = run({"--json", "--asset", "build.yml"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Equality on the full list fixes both the order and the count: one request per step, with the
  // two symbol files sent together.
  EXPECT_EQ(paths(), (std::vector<std::string>{kCreatePath, "/api/v1/tool/upload/symbols",
                                               "/api/v1/tool/media"}));
  Json output = Json::parse(result.out);
  Json build = store.state()["builds"][0];
  EXPECT_EQ(build["symbols"], 2);
  // The id is chosen by the store, so it is spliced into the raw JSON text before parsing.
  EXPECT_EQ(output["builds"],
            Json::parse(R"([{"build_id":")" + build["build_id"].get<std::string>() +
                        R"(","os":"linux","arch":"x86_64","channel":"stable","symbols":2}])"));
  EXPECT_EQ(output["media"]["gallery"].size(), 1u);
  EXPECT_EQ(output["ok"], true);
  // With --json the progress lines move to stderr, which leaves stdout to the one JSON value
  // parsed above.
  EXPECT_THAT(result.err, HasSubstr("Uploaded 2 symbol file(s).\n"));
  EXPECT_THAT(result.err, HasSubstr("Upload completed successfully\n"));
  EXPECT_TRUE(fs::is_empty(tmp.path())) << "the symbols archive was left behind";
}

TEST_F(BuildCommandTest, RepliesThatNameTheBuildOnlyByBuildUID) {
  struct Case {
    const char* name;
    std::string data;
    int exitCode;
    std::string shown;  // the id in the lines, or the error
  };
  // An empty build_id counts as absent, so u-2 is taken from build_uid. With neither, the run
  // fails with 2 although the reply has status 200 and success true.
  const Case cases[] = {
      {"build_uid only", R"({"build_uid":"u-1","app_id":"a-1"})", 0, "u-1"},
      {"empty build_id", R"({"build_id":"","build_uid":"u-2"})", 0, "u-2"},
      {"no id at all", R"({"app_id":"a-1"})", 2,
       "Error: API error: the service did not return a build_id\n"},
  };
  dir.write("build.yml", manifest("  os: linux\n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.clearFaults();
    // Serves a raw reply with the case's data set into the envelope: the first case sends
    // {"success":true,"data":{"build_uid":"u-1","app_id":"a-1"}}.
    store.addFault({{"path", kCreatePath},
                    {"status", 200},
                    {"content_type", "application/json"},
                    {"body", R"({"success":true,"data":)" + c.data + "}"}});
    RunResult result = run({"--json", "--asset", "build.yml"});
    EXPECT_EQ(result.exitCode, c.exitCode);
    if (c.exitCode != 0) {
      EXPECT_THAT(result.out, HasSubstr("the service did not return a build_id"));
      continue;
    }
    EXPECT_THAT(result.err, HasSubstr("  build_id: " + c.shown +
                                      "\n  KORVANE_GAMES_BUILD_ID=" + c.shown + "\n"));
    EXPECT_EQ(Json::parse(result.out)["builds"][0]["build_id"], c.shown);
  }
}

}  // namespace
}  // namespace gantrix::e2e
