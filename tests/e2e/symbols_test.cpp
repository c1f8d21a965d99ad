// `gantrix symbols` end to end: the real binary against the emulator, for each
// kind of input, the refusals before any request, retries, and no temporary
// archive left behind on any way out, an interrupted run included.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "e2e/support/harness.h"
#include "sys/sha256.h"

namespace gantrix::e2e {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Each test lays out input files in a scratch directory, runs the command as a child process
// against a freshly seeded emulator, and judges it from outside: by its exit status, by what it
// printed and by the requests the emulator recorded for this path. Injected faults are keyed by
// the same path, and must be added before the run they are meant to hit. Inputs and the child's
// TMPDIR are separate directories, so the check for leftovers after each test sees only what the
// program itself left.
constexpr const char* kSymbolsPath = "/api/v1/tool/upload/symbols";

class SymbolsTest : public testing::Test {
 protected:
  // storedSymbols() reads the first build in the store, so one has to be there before any test
  // body runs.
  void SetUp() override { store.seed(storeWithEmptyBuild()); }
  // googletest calls this even after a fatal ASSERT ended the body early, so each test here also
  // checks for leftovers, whatever else it is about.
  void TearDown() override {
    EXPECT_TRUE(isEmptyOnceSettled(tmp.path())) << "a temporary file was left in TMPDIR";
  }

  // The run's environment: the emulator's URLs and key, a TMPDIR of the
  // test's own, and retry pauses shortened a hundredfold.
  Environment env() const {
    Environment e = store.env();
    e["TMPDIR"] = tmp.path().string();
    // An announced pause of 8s lasts about 80 ms. The program's messages still name the unscaled
    // pauses, so the texts expected below do not depend on this factor.
    e["GANTRIX_RETRY_SCALE"] = "0.01";
    return e;
  }
  RunResult run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"symbols"};
    all.insert(all.end(), args.begin(), args.end());
    // With dir as the working directory the tests can pass relative paths. The error messages
    // quote those as given, so expected texts need no temporary path in them.
    return runGantrix(all, {.env = env(), .cwd = dir.path()});
  }
  // The symbol uploads the emulator received.
  std::vector<Json> uploads() { return store.requestsTo(kSymbolsPath); }
  static const Json& part(const Json& request, const std::string& name) {
    return formPart(request, name);
  }
  // Asks the emulator rather than the program, so an upload that was only reported as done would
  // show up here. get<int>() throws, and so fails the test, when the member is not a number.
  int storedSymbols() { return store.state()["builds"][0]["symbols"].get<int>(); }

  // Kept apart from tmp: inputs written there would count as leftovers in TearDown().
  TempDir dir;
  TempDir tmp;
  Devstore store;
};

// The id is typed in upper case with blanks on both sides, yet the printed line and the build_id
// part are both compared with kBuild, so it has to be normalised before either is produced.
TEST_F(SymbolsTest, SingleSymFile) {
  std::string content = moduleFile("game");
  dir.write("build/game.sym", content);
  RunResult result =
      run({"--build-id", "  5F1C2D3E-0000-4000-8000-00000000ABCD ", "build/game.sym"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, fmt::format("Uploading 1 symbol file(s) ({} bytes) for build {}...\n"
                                    "Uploaded 1 symbol file(s).\n",
                                    content.size(), kBuild));
  EXPECT_EQ(result.err, "");

  auto sent = uploads();
  // Fatal, unlike the checks around it, because sent[0] below would be undefined behaviour on an
  // empty vector.
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = sent[0]["body"];
  EXPECT_FALSE(body.contains("error")) << body;
  // The parts are checked by position, so their order counts too: both short fields go ahead of
  // the file.
  ASSERT_EQ(body["parts"].size(), 3u);
  EXPECT_EQ(body["parts"][0]["name"], "build_id");
  EXPECT_EQ(body["parts"][0]["value"], kBuild);
  EXPECT_EQ(body["parts"][1]["name"], "checksum");
  EXPECT_EQ(body["parts"][2]["name"], "file");
  EXPECT_EQ(body["parts"][2]["filename"], "game.sym");
  EXPECT_EQ(body["parts"][2]["content_type"], "application/octet-stream");
  EXPECT_EQ(body["parts"][2]["sha256"], part(sent[0], "checksum")["value"]);
  EXPECT_EQ(sent[0]["content_length"], body["size"]);
  EXPECT_EQ(storedSymbols(), 1);
}

TEST_F(SymbolsTest, ZipIsSentAsSymbolsZipAndReportedInJSON) {
  fs::path a = dir.write("in/a.sym", moduleFile("a"));
  fs::path b = dir.write("in/lib/b.sym", moduleFile("b"));
  dir.write("in/readme.txt", "not a symbol file");
  // Zipped from inside in/, so the entries are a.sym and lib/b.sym without a leading in/. The
  // readme is packed as well, but count must stay 2.
  ASSERT_EQ(runProgram("/bin/sh", {"-c", "cd in && zip -q -r ../Game.ZIP ."}, {.cwd = dir.path()})
                .exitCode,
            0);
  RunResult result = run({"--json", "--build-id", kBuild, "Game.ZIP"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Parsing all of the standard output proves that nothing but the JSON object went there; with
  // --json the progress lines move to the error stream.
  Json output = Json::parse(result.out);
  EXPECT_EQ(
      output,
      Json::parse(fmt::format(
          R"({{"build_id":"{}","count":2,"ok":true,"symbols":["a.sym","lib/b.sym"]}})", kBuild)));
  EXPECT_THAT(result.err, HasSubstr("Uploading 2 symbol file(s) ("));
  EXPECT_THAT(result.err, HasSubstr("Uploaded 2 symbol file(s).\n"));

  auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(part(sent[0], "file")["filename"], "symbols.zip");
  // The user's archive goes out byte for byte, readme included; repacking it would change the
  // digest.
  EXPECT_EQ(part(sent[0], "file")["sha256"], calculateSHA256((dir.path() / "Game.ZIP").string()));
}

// Both .sym files lie below out/syms/game, so that prefix is cut although the argument was
// out/syms: game/plugins/net.sym becomes plugins/net.sym.
TEST_F(SymbolsTest, DirectoryIsPackedUnderShortNames) {
  dir.write("out/syms/game/game.sym", moduleFile("game"));
  dir.write("out/syms/game/plugins/net.sym", moduleFile("net"));
  dir.write("out/syms/notes.txt", "ignored");
  RunResult result = run({"--json", "--build-id", kBuild, "out/syms"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  Json output = Json::parse(result.out);
  EXPECT_EQ(output["count"], 2);
  // Named below the deepest directory holding every .sym file.
  EXPECT_EQ(output["symbols"], Json::parse(R"(["game.sym","plugins/net.sym"])"));
  auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(part(sent[0], "file")["filename"], "symbols.zip");
  EXPECT_EQ(part(sent[0], "file")["sha256"], part(sent[0], "checksum")["value"]);
  EXPECT_EQ(storedSymbols(), 2);
}

// The leading cases carry several mistakes at once to pin the order of the checks. The first lacks
// the key, has a bad id and names a missing file, and only the key is reported; with the key set,
// the id is reported; with a good id, the file.
TEST_F(SymbolsTest, RefusalsComeInOrderBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> args;
    bool credentials;
    std::string err;
  };
  const Case cases[] = {
      {{"--build-id", "nope", "missing.sym"},
       false,
       "Error: the deploy key access token is missing: set KORVANE_ACCESS_TOKEN (or --access)\n"},
      {{"--build-id", "nope", "missing.sym"},
       true,
       "Error: --build-id must be a build uid (printed by gantrix build)\n"},
      {{"--build-id", "", "missing.sym"},
       true,
       "Error: --build-id must be a build uid (printed by gantrix build)\n"},
      {{"--build-id", kBuild, "missing.sym"},
       true,
       "Error: cannot read missing.sym: No such file or directory\n"},
      {{"--build-id", kBuild, "notes.txt"},
       true,
       "Error: notes.txt must be a .sym file, a .zip of .sym files, or a directory\n"},
      {{"--build-id", kBuild, "bad.sym"},
       true,
       "Error: bad.sym is not a Breakpad symbol file (the first line must be MODULE <os> <arch> "
       "<id> <name>)\n"},
      {{"--build-id", kBuild, "empty"}, true, "Error: empty has no .sym files\n"},
      {{"missing.sym"}, true, "Error: required flag(s) \"build-id\" not set\n"},
      {{"--build-id", kBuild, "a.sym", "b.sym"}, true, "Error: accepts 1 arg(s), received 2\n"},
  };
  dir.write("notes.txt", "x");
  // Has the five fields of a MODULE line, but with the keyword in lower case.
  dir.write("bad.sym", "module linux x86 ABC game\n");
  dir.write("empty/readme.txt", "x");
  for (const Case& c : cases) {
    std::vector<std::string> args = {"symbols"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Without credentials the URL still points at the emulator, so an upload sent in spite of the
    // missing key would be seen by the check after the loop.
    Environment e = c.credentials ? env()
                                  : Environment{{"TMPDIR", tmp.path().string()},
                                                {"KORVANE_API_URL", store.url()}};
    RunResult result = runGantrix(args, {.env = e, .cwd = dir.path()});
    // 1 stands for a refusal by the program itself; an error answered by the service ends in 2, as
    // the tests below expect.
    EXPECT_EQ(result.exitCode, 1) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_TRUE(uploads().empty());
}

TEST_F(SymbolsTest, RetriesOn503AndSendsTheWholeFileAgain) {
  dir.write("syms/a/game.sym", moduleFile("game"));
  // Two refusals and then a normal answer make three requests in all. The (1/4) in the messages
  // counts retries, not attempts.
  store.addFault({{"path", kSymbolsPath}, {"status", 503}, {"times", 2}});
  RunResult result = run({"--build-id", kBuild, "syms"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out,
              HasSubstr("  symbols upload failed (API error: Service Unavailable); retrying in 1s "
                        "(1/4)\n  symbols upload failed (API error: Service Unavailable); "
                        "retrying in 2s (2/4)\nUploaded 1 symbol file(s).\n"));
  auto sent = uploads();
  ASSERT_EQ(sent.size(), 3u);
  // Each attempt has to send the file from its first byte. Comparing every digest and length with
  // those of the first request catches a retry that resumes where the last one stopped, or sends a
  // different archive.
  for (const Json& request : sent) {
    EXPECT_TRUE(request["body"]["complete"].get<bool>());
    EXPECT_EQ(part(request, "file")["sha256"], part(sent[0], "checksum")["value"]);
    EXPECT_EQ(request["content_length"], sent[0]["content_length"]);
  }
}

TEST_F(SymbolsTest, RetriesAfterADroppedConnection) {
  dir.write("game.sym", moduleFile("game"));
  store.addFault({{"path", kSymbolsPath}, {"drop", true}, {"times", 1}});
  RunResult result = run({"--build-id", kBuild, "game.sym"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // A pattern, since the emulator's port and the transport's wording of the failure can differ
  // between runs.
  std::regex retry(
      "  symbols upload failed \\(network error: POST http://127\\.0\\.0\\.1:[0-9]+/api/v1/tool/"
      "upload/symbols: [^\\n]+\\); retrying in 1s \\(1/4\\)\\n");
  EXPECT_TRUE(std::regex_search(result.out, retry)) << result.out;
  EXPECT_THAT(result.out, HasSubstr("Uploaded 1 symbol file(s).\n"));
}

TEST_F(SymbolsTest, GivesUpAfterFiveAttemptsAndRemovesTheArchive) {
  dir.write("syms/game.sym", moduleFile("game"));
  // A times of 0 sets no limit, so every attempt meets the 503.
  store.addFault({{"path", kSymbolsPath}, {"status", 503}, {"times", 0}});
  RunResult result = run({"--build-id", kBuild, "syms"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "Error: API error: Service Unavailable\n");
  EXPECT_THAT(result.out, HasSubstr("retrying in 8s (4/4)\n"));
  // The first attempt plus the four announced retries. That the archive is gone as well is checked
  // in TearDown().
  EXPECT_EQ(uploads().size(), 5u);
}

TEST_F(SymbolsTest, ServiceRefusalIsReportedWithItsHint) {
  dir.write("game.sym", moduleFile("game"));
  RunResult result =
      run({"--json", "--build-id", "5f1c2d3e-0000-4000-8000-000000000000", "game.sym"});
  EXPECT_EQ(result.exitCode, 2);
  Json output = Json::parse(result.out);
  EXPECT_EQ(output["code"], 4039);
  EXPECT_EQ(output["status"], 404);
  EXPECT_EQ(output["hint"], "the build was not found for this deploy key's game.");
  EXPECT_EQ(uploads().size(), 1u);  // a 404 is not worth a retry
}

// Stopped while the request is in flight (SIGTERM; Ctrl-C for the Windows
// build): the temporary archive goes, and the process still ends as stopped.
TEST_F(SymbolsTest, InterruptedUploadLeavesNoArchive) {
  // A directory, because that input makes the program pack a temporary archive.
  dir.write("syms/game.sym", moduleFile("game"));
  // The delayed answer keeps the request open for 3 seconds, ample time for a poll every 20 ms to
  // notice it and for the signal to arrive in the middle of the upload.
  store.addFault({{"path", kSymbolsPath}, {"delay_ms", 3000}, {"status", 503}});
  pid_t pid = startGantrix({"symbols", "--build-id", kBuild, "syms"}, env(), dir.path());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (uploads().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(uploads().empty()) << "the upload never started";
  // Without this, a program that never made an archive would pass the leftover check. It is not
  // fatal, so the child is still stopped and reaped when it fails.
  EXPECT_EQ(temporaryFilesOf(pid, tmp.path()), 1) << "the archive should exist during the upload";
  kill(pid, cleanStopSignal());
  // The child must be gone before TearDown() looks into TMPDIR, or its cleanup could still be
  // under way.
  int status = reapChild(pid);
  EXPECT_TRUE(endedByInterrupt(status, cleanStopSignal())) << status;
}

}  // namespace
}  // namespace gantrix::e2e
