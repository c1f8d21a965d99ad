// `gantrix addfiles` end to end: reusing the build that `build` made or
// creating one, the lookup that never fails the run, the engine-version
// warning, the refusals before any request, the archive as the emulator
// received it, and the 64 MiB boundary between one request and chunks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <regex>

#include "e2e/addfiles_test_support.h"
#include "sys/sha256.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

// The listing that the lookup reads. Creating goes to kCreateBuildPath, so the request log tells a
// lookup from a creation.
constexpr const char* kBuildsPath = "/api/v1/tool/builds";

// A stored build for linux/x86_64/stable, version 1.2.0, with `changes` merged.
Json storedBuild(const std::string& id, const Json& changes = Json::object()) {
  Json build = {{"build_id", id},        {"version", "1.2.0"},        {"build_type", "game"},
                {"os", "linux"},         {"arch", "x86_64"},          {"channel", "stable"},
                {"app_id", ""},          {"engine_version", "4.3.1"}, {"symbols", 0},
                {"files", Json::array()}};
  // A merge patch removes a member whose new value is null, so {"engine_version", nullptr} gives a
  // build without that member instead of one holding null.
  build.merge_patch(changes);
  return build;
}

// Lets the build command make the record first, so the lookup has to match what that command
// really stores. The one upload is then followed through the request log, the stored file, the
// JSON output and the progress text.
TEST_F(AddfilesTest, ReusesTheBuildThatBuildMadeAndUploadsTheArchive) {
  dir.write("build.yml",
            "version: v1\nspec: build\nasset:\n  title: Night Run\n  type: game\n"
            "  description: A racing game\n  version: 1.2.0\n");
  ASSERT_EQ(run("build", {"--asset", "build.yml", "--os", "linux", "--app", "tools"}).exitCode, 0);
  std::string id = store.state()["builds"][0]["build_id"];
  // Forget what the build run sent, so that the counts below cover addfiles alone.
  store.clearRequests();

  dir.write("game/game.pak", std::string(300000, 'x'));
  dir.write("game/data/level1.dat", "level one");
  writeManifest({"game/game.pak", "game/data/level1.dat"});
  RunResult result = addfiles({"--app", "tools", "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  EXPECT_TRUE(requestsTo(kCreateBuildPath).empty());
  std::vector<Json> lookups = requestsTo(kBuildsPath);
  ASSERT_EQ(lookups.size(), 1u);
  // The whole query is compared, so a filter that is lost or added fails here, not just a wrong
  // value.
  EXPECT_EQ(lookups[0]["query"],
            "app=tools&arch=x86_64&channel=stable&os=linux&page_size=100&version=1.2.0");

  // The one request carries the fields in order and the archive under its
  // temporary name; the emulator checked its checksum and read its entries.
  std::vector<Json> uploads = requestsTo(kFilesPath);
  ASSERT_EQ(uploads.size(), 1u);
  std::vector<std::string> names;
  for (const Json& p : uploads[0]["body"]["parts"]) names.push_back(p["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"build_id", "os", "arch", "channel", "checksum", "app",
                                             "file"}));
  EXPECT_EQ(part(uploads[0], "build_id")["value"], id);
  std::string fileName = part(uploads[0], "file")["filename"];
  // regex_match has to cover the whole name, so a directory in front of it would fail as well.
  EXPECT_TRUE(std::regex_match(fileName, std::regex("gantrix_upload_[0-9]{10,}\\.zip")))
      << fileName;

  Json output = Json::parse(result.out);
  Json file = store.state()["builds"][0]["files"][0];
  // The recorded checksum must equal both the one printed and the sha256 logged for the file part,
  // which ties the output to the bytes that were sent.
  EXPECT_EQ(file["checksum"], output["builds"][0]["checksum"]);
  EXPECT_EQ(file["checksum"], part(uploads[0], "file")["sha256"]);
  // The directory both files share, game/, is dropped from the entry names, while data/ below it
  // is kept.
  EXPECT_EQ(file["entries"], Json::parse(R"(["game.pak","data/level1.dat"])"));
  // The file UID and checksum are known only after the run, so they are spliced in from the stored
  // file. Comparing the whole record also catches an extra member.
  EXPECT_EQ(output["builds"][0],
            Json::parse(R"({"build_id":")" + id +
                        R"(","app_id":"tools","app":"tools","os":"linux","arch":"x86_64",)"
                        R"("channel":"stable","file_uid":")" +
                        file["file_uid"].get<std::string>() + R"(","checksum":")" +
                        file["checksum"].get<std::string>() + R"("})"));
  EXPECT_EQ(output["ok"], true);

  // With --json, stdout was parsed above as one JSON document, so the progress lines have to be on
  // stderr. The tests without --json find them on stdout.
  std::string progress = result.err;
  EXPECT_THAT(progress,
              HasSubstr("Validating files...\nAll 2 files validated\nCreating zip file...\n"
                        "Calculating checksum...\nChecksum: " +
                        file["checksum"].get<std::string>() + " ("));
  EXPECT_THAT(progress, HasSubstr("Using the existing 1.2.0 build for linux/x86_64 (stable).\n"
                                  "Build ready for crash reporters and CI.\n"
                                  "  platform: linux/x86_64  channel=stable\n"
                                  "  app_id:   tools\n"));
  EXPECT_THAT(progress, HasSubstr("Uploading file...\nFile uploaded. File UID: " +
                                  file["file_uid"].get<std::string>() +
                                  ", status: ready\nUpload completed successfully\n"));
}

// In both cases a build exists that looks close to a match, yet the run must create its own: one
// belongs to another app, the other lies beyond the single page that is read.
TEST_F(AddfilesTest, CreatesABuildWhenNoneOnTheFirstPageMatches) {
  struct Case {
    const char* name;
    Json seeded;  // builds, oldest first
    std::vector<Json> faults;
  };
  // The listing is newest first: 100 newer builds push the match off page 1.
  Json crowded = Json::array({storedBuild("5f1c2d3e-0000-4000-8000-000000000999")});
  // The newer builds share version, platform, channel and app with the match, so they can fill
  // page 1, but their build_type is "tool", so none of them may be reused for a game. Their ids
  // end in 000 to 099 and cannot collide with the 999 of the match.
  for (int i = 0; i < 100; ++i)
    crowded.push_back(
        storedBuild(fmt::format("5f1c2d3e-0000-4000-8000-{:012d}", i), {{"build_type", "tool"}}));
  const Case cases[] = {
      {"only another app's build",
       Json::array({storedBuild("b-other", {{"app", "tools"}, {"app_id", "tools"}})}),
       {}},
      {"the match is on page 2", crowded, {}},
  };
  dir.write("game.pak", "payload");
  writeManifest({"game.pak"}, "  engine_version: \"4.3\"\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.seed({{"builds", c.seeded}});
    store.clearFaults();
    for (const Json& fault : c.faults) store.addFault(fault);
    store.clearRequests();
    RunResult result = addfiles();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(requestsTo(kBuildsPath).size(), 1u);  // one page only
    std::vector<Json> creates = requestsTo(kCreateBuildPath);
    ASSERT_EQ(creates.size(), 1u);
    // Compared as raw text, so the order of the keys counts too, and no app member may appear when
    // --app is not given.
    EXPECT_EQ(creates[0]["body"]["text"],
              R"({"arch":"x86_64","build":"1.2.0 linux/x86_64","build_type":"game",)"
              R"("channel":"stable","description":"1.2.0 linux/x86_64","engine_version":"4.3",)"
              R"("os":"linux","title":"1.2.0 linux/x86_64","version":"1.2.0"})");
    // Straight from the checksum to creating: nothing about the lookup.
    EXPECT_THAT(result.out, HasSubstr(" bytes)\nCreating platform build...\nBuild ready"));
    // Not finding a build is no reason for a warning: stderr must stay silent.
    EXPECT_EQ(result.err, "");
  }
}

// A differing engine version is only reported. The found build is still used, its registered
// version stays as it was, and the upload goes through with exit code 0.
TEST_F(AddfilesTest, EngineVersionWarningKeepsTheFoundBuild) {
  struct Case {
    const char* name;
    Json registered;  // the found build's engine_version
    std::string manifestVersion;
    std::string warning;  // empty: none
  };
  // Versions have to be equal in full: 4.3 against 4.3.1 warns although one is a prefix of the
  // other. A build with no version registered warns with empty quotes, and a manifest without one
  // has nothing to compare.
  const Case cases[] = {
      {"differs", "4.3.1", "4.3",
       "Warning: engine_version 4.3 differs from the registered build's \"4.3.1\"; set it in "
       "build.yml and run gantrix build to change it.\n"},
      {"none registered", nullptr, "4.3",
       "Warning: engine_version 4.3 differs from the registered build's \"\"; set it in "
       "build.yml and run gantrix build to change it.\n"},
      {"same", "4.3", "4.3", ""},
      {"none in the manifest", "4.3.1", "", ""},
  };
  dir.write("game.pak", "payload");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.seed({{"builds", Json::array({storedBuild("b-1", {{"engine_version", c.registered}})})}});
    store.clearRequests();
    // An empty manifestVersion leaves the line out of the manifest altogether, rather than writing
    // an empty value.
    writeManifest({"game.pak"}, c.manifestVersion.empty()
                                    ? ""
                                    : "  engine_version: \"" + c.manifestVersion + "\"\n");
    RunResult result = addfiles();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string using_ = "Using the existing 1.2.0 build for linux/x86_64 (stable).\n";
    // The three pieces are matched as one unbroken text, so an empty warning proves that nothing
    // is printed between the two lines.
    EXPECT_THAT(result.out, HasSubstr(using_ + c.warning + "Build ready for crash reporters"));
    EXPECT_TRUE(requestsTo(kCreateBuildPath).empty());
    // With none registered, both sides are null: the manifest's version must not have been written
    // into the build.
    EXPECT_EQ(store.state()["builds"][0]["engine_version"], c.registered);
    // Relies on the seeding above, which starts each case from a build with an empty file list.
    EXPECT_EQ(store.state()["builds"][0]["files"].size(), 1u);
  }
}

TEST_F(AddfilesTest, LocalRefusalsComeBeforeAnyRequestAndAnyArchive) {
  dir.write("build.yml",
            "version: v1\nspec: build\nasset:\n  title: T\n  type: game\n"
            "  description: d\n  version: 1.0.0\n");
  // Present in both cases, so missing.pak is the sole absent file, and as it comes second the
  // check has to go past the first entry.
  dir.write("game.pak", "payload");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> files;
    std::string err;
  };
  const Case cases[] = {
      {"another spec",
       {"--asset", "build.yml"},
       {"game.pak"},
       "Error: build.yml has spec \"build\"; gantrix addfiles needs spec: addfiles\n"},
      {"a missing file",
       {"--asset", "addfiles.yml"},
       {"game.pak", "missing.pak"},
       "Error: file does not exist: missing.pak\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeManifest(c.files);
    store.clearRequests();
    RunResult result = run("addfiles", c.args);
    // Local refusals exit with 1, apart from the 2 that the reliability tests expect for service
    // errors and the 3 for network errors.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_THAT(result.out, Not(HasSubstr("Creating zip file")));
    // The log must be empty altogether: not even the build lookup may have gone out.
    EXPECT_TRUE(store.requests().empty());
  }
}

// The 64 MiB limit: an archive of exactly that size goes in one request, one
// byte more in a session of four full chunks and a one-byte chunk.
TEST_F(AddfilesTest, SingleRequestUpToTheLimitThenChunks) {
  struct Case {
    int64_t size;
    std::vector<std::string> ranges;  // empty: one request without a session
  };
  // Ranges include both ends. Four chunks of 16777216 bytes cover 0 to 67108863, so the one byte
  // left over is 67108864-67108864 of a total of 67108865.
  const Case cases[] = {
      {64 * kMiB, {}},
      {64 * kMiB + 1,
       {"bytes 0-16777215/67108865", "bytes 16777216-33554431/67108865",
        "bytes 33554432-50331647/67108865", "bytes 50331648-67108863/67108865",
        "bytes 67108864-67108864/67108865"}},
  };
  store.seed({{"builds", Json::array({storedBuild("b-1")})}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The limit applies to the archive, not to its contents, so the files are chosen to zip to the
    // exact size.
    writeManifest(filesZippingTo(c.size));
    store.clearRequests();
    RunResult result = addfiles();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Json file = store.state()["builds"][0]["files"][0];
    // Must hold before the ranges mean anything. The build is seeded once for both cases, so this
    // also shows that files[0] is the current upload and not the previous one.
    ASSERT_EQ(file["size"], c.size) << "the trial archives did not reach the size";
    std::vector<Json> uploads = requestsTo(kFilesPath);
    EXPECT_EQ(requestsTo(kSessionsPath).size(), c.ranges.empty() ? 0u : 1u);
    std::vector<std::string> ranges;
    // A single request has no content-range header, so ranges stays empty and equals the expected
    // empty list; the count of uploads below proves that the request was sent.
    for (const Json& upload : uploads)
      if (upload["headers"].contains("content-range"))
        ranges.push_back(upload["headers"]["content-range"]);
    EXPECT_EQ(ranges, c.ranges);
    EXPECT_EQ(uploads.size(), c.ranges.empty() ? 1u : c.ranges.size());
    if (!c.ranges.empty()) {
      EXPECT_EQ(part(uploads.back(), "file")["size"], 1);
      EXPECT_THAT(result.out, HasSubstr("  upload session "));
      // The extra byte vanishes in rounding: 67108865 bytes still print as 64.0 MB, and the first
      // 16 MiB chunk is 25% of it.
      EXPECT_THAT(result.out, HasSubstr(" (64.0 MB in 16.0 MB chunks)\n"
                                        "  uploaded 16.0 MB of 64.0 MB (25%)\n"));
      EXPECT_THAT(result.out, HasSubstr("  uploaded 64.0 MB (100%)\nFile uploaded. File UID: "));
    }
  }
}

}  // namespace
}  // namespace gantrix::e2e
