// A chunked build upload against a service that misbehaves: a connection
// dropped in the middle of a chunk, busy replies, a service that points back
// to an earlier byte, a session that expires. The file must still arrive
// intact; the give-up paths must fail with the right exit code; no archive
// may remain after any run, an interrupted one included.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <thread>

#include "archive/create_zip.h"
#include "e2e/addfiles_test_support.h"
#include "net/service_error.h"
#include "net/upload_session.h"
#include "sys/sha256.h"

namespace gantrix::e2e {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class AddfilesReliabilityTest : public AddfilesTest {
 protected:
  void SetUp() override { store.seed({{"builds", Json::array({existingBuild(kBuild)})}}); }
  // One incompressible file of `size` bytes in the manifest.
  void largeBuild(int64_t size) {
    writeRandomFile(dir.path() / "game.pak", size);
    writeManifest({"game.pak"});
  }
  void fault(Json rule) {
    rule["path"] = kFilesPath;
    store.addFault(rule);
  }
  Json storedFile() { return store.state()["builds"][0]["files"][0]; }
};

// Every misfortune in one run, in this order of chunk requests:
//   1 accepted; 2 dropped after 4 MiB of its body; 3 (chunk 2 again)
//   accepted; 4, 5 busy; 6 accepted; 7 told to go back to byte 16777216;
//   8 refused by the session itself (it holds 48 MiB) with its own place;
//   9 accepted; 10 meets an expired session, so a new one starts from 0.
TEST_F(AddfilesReliabilityTest, SurvivesEveryFaultAndTheFileArrivesIntact) {
  largeBuild(100 * kMiB + 12345);
  fault({{"skip", 1}, {"drop_after_bytes", 4 * kMiB}});
  fault({{"skip", 2}, {"times", 2}, {"status", 503}});
  fault({{"skip", 3}, {"status", 409}, {"code", 4044}, {"data", {{"current_size", 16 * kMiB}}}});
  fault({{"skip", 5}, {"expire_session", true}});

  RunResult result = addfiles();
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  std::string out = result.out;
  EXPECT_THAT(out, HasSubstr("  chunk at byte 33554432 failed (API error: Service Unavailable); "
                             "retrying in 1s (1/4)\n"
                             "  chunk at byte 33554432 failed (API error: Service Unavailable); "
                             "retrying in 2s (2/4)\n"
                             "  uploaded 48.0 MB of 100.0 MB (48%)\n"
                             "  resuming at byte 16777216\n"
                             "  resuming at byte 50331648\n"
                             "  uploaded 64.0 MB of 100.0 MB (64%)\n"
                             "  the upload session is gone; opening a new one (1/3)\n"
                             "  upload session "));
  EXPECT_THAT(out, HasSubstr("  uploaded 100.0 MB (100%)\nFile uploaded. File UID: "));
  EXPECT_EQ(requestsTo(kSessionsPath).size(), 2u);

  // The emulator accepts the last chunk only when everything it holds hashes
  // to the checksum announced, which must be the local archive's.
  std::string checksum = out.substr(out.find("Checksum: ") + 10, 64);
  Json file = storedFile();
  EXPECT_EQ(file["checksum"], checksum);
  EXPECT_EQ(file["entries"], Json::parse(R"(["game.pak"])"));
  ASSERT_EQ(store.faults().size(), 4u);
  for (const Json& rule : store.faults())
    EXPECT_EQ(rule["used"], rule.value("times", 1)) << rule.dump();
}

TEST_F(AddfilesReliabilityTest, GiveUpPathsFailWithTheirExitCode) {
  struct Case {
    const char* name;
    Json rule;
    int exitCode;
    std::string error;
    size_t sessions;
  };
  const Case cases[] = {
      {"the session expires a fourth time",
       {{"expire_session", true}, {"times", 0}},
       2,
       "Error: API error [4045]: the upload session expired or was not found\n",
       4},
      {"the connection drops on every try",
       {{"drop_after_bytes", kMiB}, {"times", 0}},
       3,
       "Error: network error: ",
       1},
      {"the last chunk does not match the checksum",
       {{"skip", 4}, {"status", 400}, {"code", 4046}, {"message", "checksum mismatch"}},
       2,
       "Error: API error [4046]: checksum mismatch\n",
       1},
  };
  largeBuild(64 * kMiB + 1);  // five chunks, the last of one byte
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.clearFaults();
    store.clearRequests();
    fault(c.rule);
    RunResult result = addfiles();
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_THAT(result.err, testing::StartsWith(c.error));
    EXPECT_THAT(result.out, testing::Not(HasSubstr("Upload completed successfully")));
    EXPECT_EQ(requestsTo(kSessionsPath).size(), c.sessions);
    EXPECT_TRUE(storedFile().is_null()) << "a file was recorded";
  }
}

// Positions no file has, scripted into the replies: the run fails with a
// service error before any chunk starts there, and a service that never lets
// the position advance is not fed the file forever.
TEST_F(AddfilesReliabilityTest, PositionsOutsideTheFileEndTheUpload) {
  struct Case {
    const char* name;
    const char* path;
    Json rule;
    std::string error;
    std::vector<std::string> ranges;  // the chunks sent, in order
  };
  const Case cases[] = {
      {"chunk replies stay at 0 forever",
       kFilesPath,
       {{"reply_data", {{"current_size", 0}}}, {"times", 0}},
       "Error: API error: the upload service kept asking for bytes it already had; stopped "
       "after 201326592 bytes were sent for a file of ",
       std::vector<std::string>(12, "bytes 0-16777215/")},
      {"a 4044 at -5",
       kFilesPath,
       {{"skip", 1}, {"status", 409}, {"code", 4044}, {"data", {{"current_size", -5}}}},
       "Error: API error: the upload service returned an invalid position -5 for a file of ",
       {"bytes 0-16777215/", "bytes 16777216-33554431/"}},
      {"a session at INT64_MIN",
       kSessionsPath,
       {{"reply_data",
         {{"session_id", "s-1"}, {"current_size", std::numeric_limits<int64_t>::min()}}}},
       "Error: API error: the upload service returned an invalid position "
       "-9223372036854775808 for a file of ",
       {}},
  };
  largeBuild(64 * kMiB + 1);  // five chunks
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.clearFaults();
    store.clearRequests();
    Json rule = c.rule;
    rule["path"] = c.path;
    store.addFault(rule);
    RunResult result = addfiles();
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, testing::StartsWith(c.error));
    EXPECT_THAT(result.err, testing::EndsWith(" bytes\n"));
    std::vector<std::string> ranges;
    for (const Json& request : requestsTo(kFilesPath)) {
      std::string range = request["headers"].value("content-range", "");
      ranges.push_back(range.substr(0, range.find('/') + 1));
    }
    EXPECT_EQ(ranges, c.ranges);
    EXPECT_TRUE(storedFile().is_null()) << "a file was recorded";
  }
}

// The emulator's own check of the last chunk, through the client's chunk
// loop: a checksum that is not the file's fails the upload with 4046.
TEST_F(AddfilesReliabilityTest, WrongChecksumFailsOnTheLastChunk) {
  // A real archive of more than one chunk: the emulator reads what it stores.
  fs::path payload = dir.path() / "game.pak";
  writeRandomFile(payload, 16 * kMiB + 10);
  fs::path path = dir.path() / "game.zip";
  createZip(path.string(), {payload.string()});
  std::string checksum = calculateSHA256(path.string());
  net::Client client(store.url(), store.accessToken(), store.secretKey());
  net::BuildFileUpload upload{.path = path.string(),
                              .size = static_cast<int64_t>(fs::file_size(path)),
                              .checksum = std::string(64, '0'),
                              .buildID = kBuild,
                              .os = "linux",
                              .arch = "x86_64",
                              .channel = "stable"};
  std::ostringstream progress;
  auto noPause = [](std::chrono::seconds) {};
  try {
    net::uploadInChunks(client, progress, upload, noPause);
    FAIL() << "the upload passed";
  } catch (const Error& error) {
    EXPECT_EQ(error.service().code, 4046);
    EXPECT_EQ(error.service().status, 400);
  }
  EXPECT_TRUE(storedFile().is_null());

  upload.checksum = checksum;
  Json reply = net::uploadInChunks(client, progress, upload, noPause);
  EXPECT_EQ(reply["status"], "ready");
  EXPECT_EQ(storedFile()["checksum"], checksum);
}

// SIGINT or SIGTERM while a chunk is in flight: the archive goes, and the
// process still dies of the signal. Windows has no SIGTERM: Wine ends the
// Windows build on it as TerminateProcess would, leaving no clean-up to test.
TEST_F(AddfilesReliabilityTest, InterruptedUploadLeavesNoArchive) {
  largeBuild(64 * kMiB + 1);
  const std::vector<int> signals =
      testingWindowsBuild() ? std::vector<int>{SIGINT} : std::vector<int>{SIGINT, SIGTERM};
  for (int signal : signals) {
    SCOPED_TRACE(signal);
    store.clearFaults();
    store.clearRequests();
    fault({{"skip", 1}, {"delay_ms", 5000}, {"status", 503}});
    pid_t pid = startGantrix({"addfiles", "--asset", "addfiles.yml"}, env(), dir.path());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (requestsTo(kFilesPath).size() < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(requestsTo(kFilesPath).size(), 2u) << "the second chunk never started";
    EXPECT_EQ(temporaryFilesOf(pid, tmp.path()), 1) << "the archive should exist during the upload";
    kill(pid, signal);
    int status = reapChild(pid);
    EXPECT_TRUE(endedByInterrupt(status, signal)) << status;
    EXPECT_TRUE(isEmptyOnceSettled(tmp.path()));
  }
}

}  // namespace
}  // namespace gantrix::e2e
