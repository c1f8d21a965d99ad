// No upload counts as done without a file: a completion reply must name the
// stored file, and with --verify the store's own listing must show the build
// holding the archive's checksum.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/addfiles_test_support.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

// Runs addfiles against the emulator and checks which replies let an upload count as done. SetUp
// stores a build that fits the manifest, so a run finds it and goes on to the upload. The tests
// then plant faults on the upload reply or on the listing and compare exit code, output and
// request counts. The same listing path serves the lookup before packing and the checks of
// --verify, so faults meant for the checks skip one GET.
constexpr const char* kListingPath = "/api/v1/tool/builds";

struct AddfilesVerifyTest : AddfilesTest {
  void SetUp() override {
    store.seed({{"builds", Json::array({existingBuild(kBuild)})}});
    dir.write("game/game.pak", std::string(5000, 'x'));
    writeManifest({"game/game.pak"});
  }
  // The checksum the run printed.
  static std::string checksumOf(const RunResult& result) {
    // The label is 10 characters and a SHA-256 in hex is 64. Only err is searched, which fits runs
    // with --json, where the progress lines go to stderr; without the label the result is empty.
    size_t at = result.err.find("Checksum: ");
    return at == std::string::npos ? "" : result.err.substr(at + 10, 64);
  }
};

TEST_F(AddfilesVerifyTest, CompletionWithoutAFileUIDIsAServiceError) {
  // Null, empty, a number and a missing key: a file_uid counts only as a non-empty string, even
  // when the status says ready.
  const Json replies[] = {
      {{"file_uid", nullptr}, {"status", "ready"}},
      {{"file_uid", ""}, {"status", "ready"}},
      {{"file_uid", 7}, {"status", "ready"}},
      {{"status", "ready"}},
  };
  for (const Json& reply : replies) {
    SCOPED_TRACE(reply.dump());
    store.clearFaults();
    store.addFault({{"method", "POST"}, {"path", kFilesPath}, {"reply_data", reply}});
    RunResult result = addfiles({"--json"});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    Json error = parseJSON(result.out);
    EXPECT_EQ(error["error"], "API error: the upload service did not return a file_uid");
    EXPECT_THAT(result.err, Not(HasSubstr("File uploaded")));
  }
}

TEST_F(AddfilesVerifyTest, VerifyFindsTheUploadedFileInTheListing) {
  RunResult result = addfiles({"--verify", "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string checksum = checksumOf(result);
  // MatchesRegex must match the whole text, so the open patterns at both ends take in the lines
  // around the one wanted.
  EXPECT_THAT(result.err,
              MatchesRegex("(.|\n)*Verified: the build holds gantrix_upload_[0-9]+\\.zip "
                           "\\(sha256 " +
                           checksum + "\\)\n(.|\n)*"));
  Json output = parseJSON(result.out);
  EXPECT_EQ(output["verified"], true);
  EXPECT_EQ(output["builds"][0]["checksum"], checksum);
  // The lookup before packing, and the one listing that showed the file.
  EXPECT_EQ(requestsTo(kListingPath).size(), 2u);
}

TEST_F(AddfilesVerifyTest, VerifyAsksAgainWhileTheStoreHasNotListedTheFile) {
  // The two listings after the first lookup hold no build yet.
  store.addFault({{"method", "GET"},
                  {"path", kListingPath},
                  {"skip", 1},
                  {"times", 2},
                  {"reply_data", {{"builds", Json::array()}}}});
  RunResult result = addfiles({"--verify"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_THAT(result.out,
              HasSubstr("  the build does not list the file yet; asking again in 2s (1/4)\n"
                        "  the build does not list the file yet; asking again in 4s (2/4)\n"
                        "Verified: the build holds "));
  // GET 1 is the lookup, GETs 2 and 3 get the planted empty lists and are followed by the waits of
  // 2s and 4s, and GET 4 shows the file.
  EXPECT_EQ(requestsTo(kListingPath).size(), 4u);
}

TEST_F(AddfilesVerifyTest, VerifyFailsSayingWhatTheStoreListed) {
  Json other = existingBuild(kBuild);
  other["files"] = Json::array({{{"filename", "old.zip"}, {"checksum", std::string(64, '0')}}});
  struct Case {
    const char* name;
    Json builds;
    std::string listed;
  };
  const Case cases[] = {
      {"no files", Json::array({existingBuild(kBuild)}), "no files for the build"},
      {"another file", Json::array({other}),
       "the files old.zip (sha256 " + std::string(64, '0') + ")"},
      {"no build", Json::array(),
       std::string("no build ") + kBuild + " among the builds it listed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.clearFaults();
    store.clearRequests();
    // The store says it took the file but keeps listing something else.
    store.addFault({{"method", "POST"},
                    {"path", kFilesPath},
                    {"reply_data", {{"file_uid", "f-ghost"}, {"status", "ready"}}}});
    // skip 1 lets the lookup see the real build; times 0 sets no limit, so all the later listings
    // get the case's answer.
    store.addFault({{"method", "GET"},
                    {"path", kListingPath},
                    {"skip", 1},
                    {"times", 0},
                    {"reply_data", {{"builds", c.builds}}}});
    RunResult result = addfiles({"--verify"});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    // Without --json the progress lines are on stdout, so out is passed in the err field that
    // checksumOf reads.
    EXPECT_EQ(result.err, "Error: API error: the build does not hold the uploaded file (sha256 " +
                              checksumOf({.err = result.out}) + ") after 30s; the store lists " +
                              c.listed + "\n");
    EXPECT_THAT(result.out, HasSubstr("asking again in 16s (4/4)\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("Upload completed successfully")));
    // One lookup and five listings: the first listing, then one after each wait of 2, 4, 8 and
    // 16s, which add up to the 30s in the error.
    EXPECT_EQ(requestsTo(kListingPath).size(), 6u);
  }
}

}  // namespace
}  // namespace gantrix::e2e
