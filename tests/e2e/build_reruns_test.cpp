// A release job rerun against the same store: `build --reuse` finds the
// builds of the first run instead of making more, --gallery-once leaves the
// gallery as the first run left it, a gallery that cannot take the images is
// refused before anything is created, and a dry run says what the real run
// then does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "e2e/addfiles_test_support.h"
#include "e2e/media_test_support.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

// Repeats commands against one store and checks what a rerun adds, keeps or refuses. The fixture
// lays out a complete release: a two-platform build.yml with images, one addfiles manifest per
// platform and a symbol file. Tests run gantrix one or more times and read the store back through
// builds() and galleryCount(), or compare store.state() from before and after. In the release job
// the build step comes first, since the addfiles runs look up the builds it made. The dry-run test
// goes through a table of cases, each starting from a reset store.
constexpr const char* kBuildManifest =
    "version: v1\nspec: build\nasset:\n  title: Night Run\n  type: game\n"
    "  description: A racing game\n  version: \"1.2.0\"\n"
    "  platforms:\n    - os: linux\n    - os: windows\n"
    "  media:\n    cover: art/cover.png\n    thumbnail: art/thumb.png\n"
    "    gallery: [art/s0.png, art/s1.png, art/s2.png, art/s3.png, art/s4.png]\n";

class BuildRerunsTest : public MediaTest {
 protected:
  void SetUp() override {
    dir.write("build.yml", kBuildManifest);
    image("art/cover.png", fixtures::decodablePNG(1920, 1080));
    image("art/thumb.png", fixtures::decodablePNG(1280, 720));
    for (int i = 0; i < 5; ++i) shot("art/s" + std::to_string(i) + ".png");
    // The two files differ in content, so each platform's archive has a checksum of its own.
    // Version, arch and channel match what build.yml leads to, the last two by default; otherwise
    // addfiles would not find those builds.
    for (const char* os : {"linux", "windows"}) {
      dir.write(std::string("out/") + os + "/game.pak", std::string("level data for ") + os);
      dir.write(std::string(os) + ".yml", std::string("version: v1\nspec: addfiles\nasset:\n") +
                                              "  type: game\n  version: \"1.2.0\"\n  os: " + os +
                                              "\n  arch: x86_64\n  channel: stable\n"
                                              "  files:\n    - file: out/" +
                                              os + "/game.pak\n");
    }
    dir.write("game.sym", moduleFile("game"));
  }

  // extra is applied last, so it can replace what the store or the lines above set.
  RunResult gantrix(std::vector<std::string> args, Environment extra = {}) {
    Environment env = store.env();
    env["TMPDIR"] = tmp.path().string();
    for (const auto& [name, value] : extra) env[name] = value;
    return runGantrix(args, {.env = env, .cwd = dir.path()});
  }
  Json builds() { return store.state()["builds"]; }
  size_t galleryCount() { return stored().gallery.size(); }
  // A fresh checkout: the same bytes with new modification times.
  void touchEverything() {
    // Five minutes ahead of now, so the new times differ from those just written even on a file
    // system with coarse time stamps.
    auto later = std::filesystem::file_time_type::clock::now() + std::chrono::minutes(5);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      if (entry.is_regular_file()) std::filesystem::last_write_time(entry.path(), later);
  }

  TempDir tmp;
};

// The job as the README's CI section writes it, run three times.
TEST_F(BuildRerunsTest, ThreeRunsOfTheReleaseJobLeaveTheStoreAsOneRunDoes) {
  // SOURCE_DATE_EPOCH is the common convention for a fixed time in build output. It is the same in
  // all three runs, while touchEverything changes the files' own times, so a checksum that
  // followed those times would make the later runs upload again.
  const Environment epoch = {{"SOURCE_DATE_EPOCH", "1700000000"}};
  Json firstFiles;
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    if (run > 1) touchEverything();
    RunResult build =
        gantrix({"build", "--asset", "build.yml", "--reuse", "--gallery-once", "--json"}, epoch);
    ASSERT_EQ(build.exitCode, 0) << build.err;
    Json result = parseJSON(build.out);
    ASSERT_EQ(result["builds"].size(), 2u);
    // The key is there only for a build that was found, so run 1 must lack it and runs 2 and 3
    // must have it.
    for (const Json& entry : result["builds"]) EXPECT_EQ(entry.contains("reused"), run > 1);
    for (const char* os : {"linux", "windows"}) {
      std::vector<std::string> args{"addfiles", "--asset", std::string(os) + ".yml",
                                    "--skip-unchanged"};
      if (std::string(os) == "linux") args.insert(args.end(), {"--symbols", "game.sym"});
      RunResult files = gantrix(args, epoch);
      ASSERT_EQ(files.exitCode, 0) << files.err;
      // The build step already made both builds, so addfiles has to find them, in run 1 too.
      EXPECT_EQ(files.out.find("Creating platform build...") == std::string::npos, true);
      EXPECT_EQ(files.out.find("nothing uploaded") != std::string::npos, run > 1) << files.out;
    }
    Json stored = builds();
    ASSERT_EQ(stored.size(), 2u) << stored;
    // Still 5 after runs 2 and 3; five more images per run would show as 10 and then 15.
    EXPECT_EQ(galleryCount(), 5u);
    for (const Json& build : stored) EXPECT_EQ(build["files"].size(), 1u) << build;
    // Run 1 is the reference. Later runs must keep the ids and the file records, so deleting and
    // making again would fail even with the same counts.
    if (run == 1) firstFiles = stored;
    for (size_t i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(stored[i]["build_id"], firstFiles[i]["build_id"]);
      EXPECT_EQ(stored[i]["files"], firstFiles[i]["files"]);
    }
  }
}

TEST_F(BuildRerunsTest, ReuseFindsTheBuildAndPrintsItsLines) {
  // Only linux is made here, so the --reuse run below meets one platform that exists and one that
  // does not.
  ASSERT_EQ(gantrix({"build", "--asset", "build.yml", "--os", "linux"}).exitCode, 0);
  std::string id = builds()[0]["build_id"];
  store.clearRequests();
  RunResult reused = gantrix({"build", "--asset", "build.yml", "--reuse"});
  ASSERT_EQ(reused.exitCode, 0) << reused.err;
  EXPECT_THAT(reused.out, HasSubstr("Reusing build " + id +
                                    " for linux/x86_64 (stable)\n"
                                    "Build ready for crash reporters and CI.\n"
                                    "  platform: linux/x86_64  channel=stable\n"
                                    "  build_id: " +
                                    id + "\n"));
  // Only windows was missing.
  std::vector<Json> created = store.requestsTo(kCreateBuildPath);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["body"]["json"]["os"], "windows");

  // Without --reuse, build creates as it always did.
  store.clearRequests();
  ASSERT_EQ(gantrix({"build", "--asset", "build.yml", "--os", "linux"}).exitCode, 0);
  EXPECT_EQ(store.requestsTo(kCreateBuildPath).size(), 1u);
  // linux and windows from before, and a second linux build with the same version and platform.
  EXPECT_EQ(builds().size(), 3u);
}

TEST_F(BuildRerunsTest, AGalleryWithoutRoomIsRefusedBeforeAnythingIsCreated) {
  // 16 + 5 = 21, one over the limit of 20. The state is copied after seeding, so the comparisons
  // see only what the runs change.
  seedMedia(16);
  Json before = store.state();
  const std::string refusal =
      "Error: the gallery holds 16 images and this run would add 5; it takes at most 20 "
      "(gantrix media delete makes room; a rerun with --reuse --gallery-once adds none)\n";
  // The rerun-safe mode reads the store first; so does a dry run.
  for (bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun);
    std::vector<std::string> args{"build", "--asset", "build.yml", "--reuse"};
    if (dryRun) args.push_back("--dry-run");
    RunResult run = gantrix(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, refusal);
    EXPECT_EQ(store.state(), before);
    // The log is not cleared between the rounds, so this check in the second round covers both
    // runs.
    for (const Json& request : store.requests()) EXPECT_EQ(request["method"], "GET") << request;
  }
  // --gallery-once needs builds to reuse to know the job ran before.
  RunResult once = gantrix({"build", "--asset", "build.yml", "--gallery-once"});
  EXPECT_EQ(once.exitCode, 1);
  EXPECT_THAT(once.err, HasSubstr("--gallery-once needs --reuse"));
}

// Each command once with --dry-run and once for real against the same store:
// what the dry run says it would do is what the real run does.
TEST_F(BuildRerunsTest, ADryRunSaysWhatTheRealRunDoes) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::vector<std::string> args;
    int exitCode;
    // Lines may hold {linux}, {windows} or {file}, which named() swaps for the ids on the store.
    std::vector<std::string> predicted;  // lines of the dry run
    std::vector<std::string> happened;   // lines of the real run
  };
  // ASSERT_EQ in a lambda returns from the lambda only: a failure here marks the test as failed,
  // but the case goes on.
  auto linuxBuild = [this] {
    ASSERT_EQ(gantrix({"build", "--asset", "build.yml", "--os", "linux"}).exitCode, 0);
  };
  auto linuxFile = [this] { ASSERT_EQ(gantrix({"addfiles", "--asset", "linux.yml"}).exitCode, 0); };
  // The gallery numbers follow from the setup: linuxBuild uploads five images, and with windows
  // still to create --gallery-once does not hold the next five back, giving 10 of 20. Only when
  // both builds are reused does the gallery stay as it is. With 18 seeded, 18 + 5 = 23 is over 20
  // and both runs fail with 1.
  const Case cases[] = {
      {"build, nothing on the store",
       nullptr,
       {"build", "--asset", "build.yml", "--reuse"},
       0,
       {"Would create a 1.2.0 build for linux/x86_64 (stable)\n",
        "Would create a 1.2.0 build for windows/x86_64 (stable)\n",
        "Would upload the cover, the thumbnail and 5 gallery images (the gallery then holds 5 "
        "of 20)\n"},
       {"Uploading build information...\nBuild ready for crash reporters and CI.\n  platform: "
        "linux/",
        "Uploading build information...\nBuild ready for crash reporters and CI.\n  platform: "
        "windows/",
        "Uploading 5 gallery image(s)...\n"}},
      {"build --reuse, linux on the store",
       linuxBuild,
       {"build", "--asset", "build.yml", "--reuse", "--gallery-once"},
       0,
       {"Would reuse build {linux} for linux/x86_64 (stable)\n",
        "Would create a 1.2.0 build for windows/x86_64 (stable)\n",
        "Would upload the cover, the thumbnail and 5 gallery images (the gallery then holds 10 "
        "of 20)\n"},
       {"Reusing build {linux} for linux/x86_64 (stable)\n",
        "Uploading build information...\nBuild ready for crash reporters and CI.\n  platform: "
        "windows/",
        "Uploading 5 gallery image(s)...\n"}},
      {"build without --reuse, linux on the store",
       linuxBuild,
       {"build", "--asset", "build.yml", "--os", "linux"},
       0,
       {"Would create a 1.2.0 build for linux/x86_64 (stable) (the store already has build "
        "{linux} for linux/x86_64 (stable); --reuse would use it)\n"},
       {"Uploading build information...\n"}},
      {"build --reuse --gallery-once, every build on the store",
       [this] {
         ASSERT_EQ(gantrix({"build", "--asset", "build.yml"}).exitCode, 0);
       },
       {"build", "--asset", "build.yml", "--reuse", "--gallery-once"},
       0,
       {"Would reuse build {linux} for linux/x86_64 (stable)\n",
        "Would reuse build {windows} for windows/x86_64 (stable)\n",
        "Would upload the cover and the thumbnail (every build is reused: the gallery stays as "
        "it is)\n"},
       {"Reusing build {linux} for linux/x86_64 (stable)\n",
        "Reusing build {windows} for windows/x86_64 (stable)\n", "Uploading thumbnail "}},
      {"build, a full gallery",
       [this] { seedMedia(18); },
       {"build", "--asset", "build.yml", "--reuse"},
       1,
       {"Error: the gallery holds 18 images and this run would add 5"},
       {"Error: the gallery holds 18 images and this run would add 5"}},
      {"addfiles --skip-unchanged, the file on the store",
       [&] {
         // The build has to exist first; addfiles on its own would create one. linuxFile then
         // stores the very file that the case offers again.
         linuxBuild();
         linuxFile();
       },
       {"addfiles", "--asset", "linux.yml", "--skip-unchanged"},
       0,
       {"Would use the existing 1.2.0 build {linux} for linux/x86_64 (stable)\n",
        "Would upload nothing: the build already holds this file (file UID {file})\n"},
       {"Using the existing 1.2.0 build for linux/x86_64 (stable).\n",
        "The build already holds this file; nothing uploaded. File UID: {file}\n"}},
      {"addfiles without --skip-unchanged, the file on the store",
       [&] {
         // The same start as the case above but without the flag: the dry run only points out the
         // file, and the real run sends it again.
         linuxBuild();
         linuxFile();
       },
       {"addfiles", "--asset", "linux.yml"},
       0,
       {"(the build already holds this file; --skip-unchanged would not send it again)\n"},
       {"Uploading file...\n"}},
      {"addfiles, no build",
       nullptr,
       {"addfiles", "--asset", "linux.yml", "--skip-unchanged"},
       0,
       {"Would create a 1.2.0 build for linux/x86_64 (stable)\n", "Would upload "},
       {"Creating platform build...\n", "Uploading file...\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the builds and the gallery, since counts such as 5 or 10 of 20 hold only from zero.
    // setUp has to come after this, or its builds would be wiped.
    store.seed({{"builds", Json::array()}});
    seedMedia(0);
    if (c.setUp) c.setUp();
    // The ids the lines name, known once the store has them.
    auto named = [this](std::string line) {
      // Asks the store at the time of the call, so after the real run the ids it created are known
      // too. Each {os} becomes the build_id of the build with that os; a placeholder with no match
      // stays in the line and makes the search for it fail.
      for (const Json& build : builds()) {
        std::string key = "{" + build["os"].get<std::string>() + "}";
        for (size_t at; (at = line.find(key)) != std::string::npos;)
          line.replace(at, key.size(), build["build_id"].get<std::string>());
        if (!build["files"].empty()) {
          std::string uid = build["files"][0]["file_uid"];
          for (size_t at; (at = line.find("{file}")) != std::string::npos;)
            line.replace(at, 6, uid);
        }
      }
      return line;
    };
    std::vector<std::string> dryArgs = c.args;
    dryArgs.push_back("--dry-run");
    Json before = store.state();
    // The dry run comes first because the real one changes the store that both have to start from.
    RunResult dry = gantrix(dryArgs);
    EXPECT_EQ(dry.exitCode, c.exitCode) << dry.out << dry.err;
    EXPECT_EQ(store.state(), before);
    for (const std::string& line : c.predicted)
      EXPECT_THAT(dry.out + dry.err, HasSubstr(named(line)));
    RunResult real = gantrix(c.args);
    EXPECT_EQ(real.exitCode, c.exitCode) << real.out << real.err;
    for (const std::string& line : c.happened)
      EXPECT_THAT(real.out + real.err, HasSubstr(named(line)));
    // A refused run must leave the store as untouched as the dry run did.
    if (c.exitCode != 0) {
      EXPECT_EQ(store.state(), before);
    }
  }
}

// An unquoted version that YAML reads as a number is warned about, and the
// build gets the number's text, as it always did.
TEST_F(BuildRerunsTest, AVersionReadAsANumberIsWarnedAbout) {
  dir.write("build.yml",
            "version: v1\nspec: build\nasset:\n  title: T\n  type: game\n  description: D\n"
            "  version: 1.10\n  os: linux\n");
  RunResult run = gantrix({"build", "--asset", "build.yml"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "Warning: build.yml:7: version 1.10 is read as the number 1.1; write \"1.10\" to keep "
            "it as text\n");
  // The warning does not stop the run: the build goes out with the text 1.1.
  EXPECT_EQ(store.requestsTo(kCreateBuildPath)[0]["body"]["json"]["version"], "1.1");
}

}  // namespace
}  // namespace gantrix::e2e
