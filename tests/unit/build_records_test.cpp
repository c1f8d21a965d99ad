// The pure parts of build publishing: platform expansion, request bodies,
// the build-id lines, the JSON result record and which listed build an
// addfiles run reuses.
#include <gtest/gtest.h>

#include <sstream>

#include "builds/build_ids.h"
#include "builds/build_request.h"
#include "builds/platform_build.h"
#include "commands/build_command.h"

namespace gantrix {
namespace {

// Plain values go into the functions that turn build options and service replies into platforms,
// request bodies, printed lines and a reuse decision, and the results are compared with literal
// texts or flags. No process or server is involved, and the tests share no state. Comparing dumped
// JSON checks which keys are present and in what order, not just their values. Platforms are
// flattened to os/arch/channel first, so that a mismatch prints readably.
std::vector<std::string> platformTexts(const std::vector<PlatformSpec>& platforms) {
  std::vector<std::string> texts;
  for (const PlatformSpec& p : platforms) texts.push_back(p.os + "/" + p.arch + "/" + p.channel);
  return texts;
}

TEST(BuildPlatformsTest, ExpandsTheListOrTheTopLevelPlatform) {
  struct Case {
    const char* name;
    BuildAsset asset;
    std::vector<std::string> want;
  };
  // An entry counts only if it has an os; then an empty arch becomes x86_64 and an empty channel
  // stable. In the first case the top-level web is ignored, as the list has usable entries. In the
  // second nothing of the dropped entry survives, so its x86 does not reach the macos result. With
  // no os anywhere there is still one platform, all empty and without defaults, which flattens to
  // two slashes.
  const Case cases[] = {
      {"list in order, defaults filled, entries without os left out",
       {.os = "web",
        .platforms = {{"windows", "", ""}, {"", "arm64", "beta"}, {"linux", "arm64", "beta"}}},
       {"windows/x86_64/stable", "linux/arm64/beta"}},
      {"list of only empty entries falls back to the top level",
       {.os = "macos", .channel = "beta", .platforms = {{"", "x86", ""}}},
       {"macos/x86_64/beta"}},
      {"top level", {.os = "linux", .arch = "arm64"}, {"linux/arm64/stable"}},
      {"no platform at all", {}, {"//"}},
  };
  for (const Case& c : cases) EXPECT_EQ(platformTexts(buildPlatforms(c.asset)), c.want) << c.name;
}

TEST(BuildRequestTest, BuildBodyHasPlatformKeysOnlyWithAnOS) {
  BuildAsset asset{.title = "",
                   .type = "game",
                   .app = AppSpec{"tools", "Level editor"},
                   .description = "d",
                   .version = "1.2.0",
                   .engineVersion = "4.3",
                   .video = "https://example.test/v",
                   .changelog = {{"Fixes", "many"}}};
  // The title is empty, so build falls back to the version, 1.2.0; in the second body below it is
  // the title, T, although the version is 1.
  Json body = buildRequestBody(asset, {"windows", "x86_64", "stable"});
  EXPECT_EQ(body.dump(),
            R"({"app":"tools","app_name":"Level editor","arch":"x86_64","build":"1.2.0",)"
            R"("build_type":"game","changelog_items":[{"description":"many","title":"Fixes"}],)"
            R"("channel":"stable","demo_url":"https://example.test/v","description":"d",)"
            R"("engine_version":"4.3","os":"windows","title":"","version":"1.2.0"})");

  // An app name without an app id sends neither key. Empty optional fields such as the engine
  // version are left out too, while description is sent even when empty.
  BuildAsset plain{.title = "T", .type = "game", .app = AppSpec{"", "Name"}, .version = "1"};
  EXPECT_EQ(buildRequestBody(plain, {}).dump(),
            R"({"build":"T","build_type":"game","description":"","title":"T","version":"1"})");
}

// One text, version then os/arch, serves as build, title and description. The channel is not part
// of it and travels only in its own key.
TEST(BuildRequestTest, FilesBuildIsNamedByVersionAndPlatform) {
  FilesAsset asset{.type = "game",
                   .app = AppSpec{"tools", ""},
                   .version = "1.2.0",
                   .channel = "beta",
                   .os = "windows",
                   .arch = "x86_64"};
  EXPECT_EQ(filesBuildBody(asset).dump(),
            R"({"app":"tools","arch":"x86_64","build":"1.2.0 windows/x86_64","build_type":"game",)"
            R"("channel":"beta","description":"1.2.0 windows/x86_64","os":"windows",)"
            R"("title":"1.2.0 windows/x86_64","version":"1.2.0"})");
}

TEST(BuildIDsTest, LinesForCrashReportersAndCI) {
  struct Case {
    const char* name;
    Json reply;
    std::string os, arch, channel;
    std::string want;
  };
  // Each case drops something else. An id that is empty or not a text counts as absent: the app_id
  // of 5 loses both of its lines, but the crash reporter line keeps an empty X-App-Id=. The
  // platform line needs a platform, and its channel suffix a channel. A null reply must not throw;
  // the build lines are then printed with nothing after them.
  const Case cases[] = {
      {"platform and app",
       {{"build_id", "b1"}, {"app_id", "a1"}},
       "windows",
       "x86_64",
       "stable",
       "Build ready for crash reporters and CI.\n"
       "  platform: windows/x86_64  channel=stable\n"
       "  app_id:   a1\n"
       "  KORVANE_GAMES_APP_ID=a1\n"
       "  build_id: b1\n"
       "  KORVANE_GAMES_BUILD_ID=b1\n"
       "  Crash reporter: X-App-Id=a1 X-Build-Id=b1\n"},
      {"no platform, empty build_id falls to build_uid, app_id not a text",
       {{"build_id", ""}, {"build_uid", "u1"}, {"app_id", 5}},
       "",
       "",
       "",
       "Build ready for crash reporters and CI.\n"
       "  build_id: u1\n"
       "  KORVANE_GAMES_BUILD_ID=u1\n"
       "  Crash reporter: X-App-Id= X-Build-Id=u1\n"},
      {"no data object", nullptr, "linux", "arm64", "",
       "Build ready for crash reporters and CI.\n"
       "  platform: linux/arm64\n"
       "  build_id: \n"
       "  KORVANE_GAMES_BUILD_ID=\n"
       "  Crash reporter: X-App-Id= X-Build-Id=\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    printBuildIDs(out, c.reply, c.os, c.arch, c.channel);
    EXPECT_EQ(out.str(), c.want) << c.name;
  }
}

TEST(BuildIDsTest, ResultRecordWritesSetMembersInOrder) {
  // Members that were not set are left out instead of being written as null or empty.
  EXPECT_EQ(buildResultJSON({.buildID = "b"}).dump(), R"({"build_id":"b"})");
  // build_id comes before app_id, so this record keeps the order of insertion, whereas the request
  // bodies above come out sorted by key.
  EXPECT_EQ(buildResultJSON({.buildID = "b",
                             .appID = "a",
                             .app = "tools",
                             .os = "linux",
                             .arch = "x86_64",
                             .channel = "stable",
                             .symbols = 3,
                             .fileUID = "f",
                             .checksum = "c"})
                .dump(),
            R"({"build_id":"b","app_id":"a","app":"tools","os":"linux","arch":"x86_64",)"
            R"("channel":"stable","symbols":3,"file_uid":"f","checksum":"c"})");
}

TEST(PlatformBuildTest, WhichListedBuildIsReused) {
  Json wanted = {{"build_id", "b"}, {"version", "1.0"}, {"build_type", "game"},
                 {"os", "linux"},   {"arch", "x86_64"}, {"channel", "stable"}};
  // Works on a copy, so wanted stays a full match for the other cases. A null value stands for
  // removing the key.
  auto with = [&wanted](const char* key, Json value) {
    Json build = wanted;
    if (value.is_null())
      build.erase(key);
    else
      build[key] = std::move(value);
    return build;
  };
  struct Case {
    const char* name;
    Json build;
    std::string app;
    bool same;
  };
  // A build is reused only on exact equality: 1.0.0 is not 1.0, and a build of app tools does not
  // match when no app is wanted. It also needs an id, from build_id or else build_uid. The
  // build_uid case adds one key through with() and then removes build_id by a JSON patch, since
  // with() changes a single key. Values of the wrong type must give false, not an exception.
  const Case cases[] = {
      {"everything equal, no app", wanted, "", true},
      {"empty app counts as none", with("app", ""), "", true},
      {"app differs", with("app", "tools"), "", false},
      {"app wanted and equal", with("app", "tools"), "tools", true},
      {"app wanted, build has none", wanted, "tools", false},
      {"build_uid only",
       with("build_uid", "u").patch(Json::parse(R"([{"op":"remove","path":"/build_id"}])")), "",
       true},
      {"no id", with("build_id", ""), "", false},
      {"channel differs", with("channel", "beta"), "", false},
      {"type differs", with("build_type", "tool"), "", false},
      {"version only similar", with("version", "1.0.0"), "", false},
      {"os not a text", with("os", 1), "", false},
      {"not an object", Json::array(), "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sameBuild(c.build, "game", "1.0", c.app, "linux", "x86_64", "stable"), c.same)
        << c.name;
  // An empty app is still sent, as app= with no value, and the blank in the version is encoded as
  // a plus sign.
  EXPECT_EQ(lookupQuery("1.0 beta", "", "linux", "x86_64", "stable"),
            "app=&arch=x86_64&channel=stable&os=linux&page_size=100&version=1.0+beta");
}

}  // namespace
}  // namespace gantrix
