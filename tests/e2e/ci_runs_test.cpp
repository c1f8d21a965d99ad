// addfiles as a CI job runs it: output read from a pipe while the run goes
// on, a live line only on a terminal, a rerun that skips what the build
// already holds, and a rerun after a killed upload that carries on where the
// store stopped.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

#include "e2e/addfiles_test_support.h"
#include "text/value_text.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

// A child whose standard output (and error) is the write end of a pipe, or
// the terminal side of a pseudo-terminal, read here as it arrives.
class WatchedRun {
 public:
  WatchedRun(const std::vector<std::string>& args, const Environment& env,
             const std::filesystem::path& cwd, bool terminal) {
    int writeEnd = -1;
    if (terminal) {
      int replica = -1;
      if (openpty(&reader_, &replica, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty");
      termios raw{};
      tcgetattr(replica, &raw);
      cfmakeraw(&raw);  // bytes as the program wrote them, no \n -> \r\n
      tcsetattr(replica, TCSANOW, &raw);
      writeEnd = replica;
    } else {
      int fds[2];
      if (pipe(fds) != 0) throw std::runtime_error("pipe");
      reader_ = fds[0];
      writeEnd = fds[1];
    }
    pid_ = startGantrix(args, env, cwd, writeEnd);
    close(writeEnd);
  }
  ~WatchedRun() {
    if (pid_ > 0) {
      kill(pid_, cleanStopSignal());  // the run's own clean-up still removes its archive
      reapChild(pid_);
    }
    close(reader_);
  }

  // Reads until `text` has arrived (true) or the output ends or 60 s pass.
  bool readUntil(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (output.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !readSome()) return false;
    }
    return true;
  }
  bool running() { return waitpid(pid_, nullptr, WNOHANG) == 0; }
  // Reads the rest and gives the exit code.
  int finish() {
    while (readSome()) {
    }
    int status = reapChild(pid_);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string output;

 private:
  bool readSome() {
    pollfd ready{.fd = reader_, .events = POLLIN, .revents = 0};
    if (poll(&ready, 1, 1000) <= 0) return true;
    char buffer[65536];
    ssize_t count = read(reader_, buffer, sizeof buffer);
    if (count <= 0) return false;  // EOF, or EIO once a terminal's last writer is gone
    output.append(buffer, static_cast<size_t>(count));
    return true;
  }

  int reader_ = -1;
  pid_t pid_ = -1;
};

class CIRunsTest : public AddfilesTest {
 protected:
  void SetUp() override { store.seed({{"builds", Json::array({existingBuild(kBuild)})}}); }
  Json storedFile() { return store.state()["builds"][0]["files"][0]; }
  std::vector<std::string> addfilesArgs(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"addfiles", "--asset", "addfiles.yml"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
};

// The lines written so far reach a pipe before the run ends, in both modes.
TEST_F(CIRunsTest, ProgressReachesAPipeWhileTheRunGoesOn) {
  writeRandomFile(dir.path() / "game.pak", 4096);
  writeManifest({"game.pak"});
  for (bool json : {false, true}) {
    SCOPED_TRACE(json);
    store.clearFaults();
    // The upload is held until the test has seen the lines before it.
    store.addFault({{"path", kFilesPath}, {"delay_ms", 8000}, {"status", 503}});
    WatchedRun run(
        addfilesArgs(json ? std::vector<std::string>{"--json"} : std::vector<std::string>{}), env(),
        dir.path(), false);
    ASSERT_TRUE(run.readUntil("Uploading file...\n")) << run.output;
    EXPECT_TRUE(run.running());
    EXPECT_THAT(run.output, HasSubstr("Creating zip file...\nCalculating checksum...\n"));
  }
}

// What the terminal shows once the run is over: of each line, what follows
// its last carriage return, without the clear-to-end sequences.
std::string permanentText(const std::string& output) {
  std::string text;
  size_t start = 0;
  while (start <= output.size()) {
    size_t end = output.find('\n', start);
    std::string line = output.substr(start, end == std::string::npos ? end : end - start);
    size_t lastReturn = line.rfind('\r');
    if (lastReturn != std::string::npos) line.erase(0, lastReturn + 1);
    text += std::regex_replace(line, std::regex("\x1b\\[K"), "");
    if (end == std::string::npos) break;
    text += '\n';
    start = end + 1;
  }
  return text;
}

TEST_F(CIRunsTest, LiveLineOnlyOnATerminalAndNeverInTheLog) {
  SKIP_FOR_WINDOWS_BUILD(
      "under Wine a terminal is a console of the program's own, which is how a start from the "
      "desktop looks (see the next test)");
  writeRandomFile(dir.path() / "game.pak", 70 * kMiB);
  writeManifest({"game.pak"});
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    const char* term;
    bool live;
    bool escapes;
  };
  for (const Case& c :
       {Case{"terminal", {}, "xterm", true, true}, Case{"dumb terminal", {}, "dumb", true, false},
        Case{"json", {"--json"}, "xterm", false, false}}) {
    SCOPED_TRACE(c.name);
    Environment e = env();
    e["TERM"] = c.term;
    WatchedRun run(addfilesArgs(c.extra), e, dir.path(), true);
    EXPECT_EQ(run.finish(), 0) << run.output;
    const std::string& out = run.output;
    EXPECT_EQ(out.find('\x1b') != std::string::npos, c.escapes) << out;
    EXPECT_EQ(out.find("  zipping and checksumming ") != std::string::npos, c.live) << out;
    EXPECT_EQ(out.find("  uploading ") != std::string::npos, c.live) << out;
    std::string text = permanentText(out);
    // Every redraw was taken off before the next permanent line.
    EXPECT_THAT(text, Not(HasSubstr("zipping and checksumming")));
    EXPECT_THAT(text, Not(HasSubstr("  uploading ")));
    EXPECT_THAT(text, HasSubstr("Creating zip file...\nCalculating checksum...\nChecksum: "));
    EXPECT_THAT(text, HasSubstr("  uploaded 70.0 MB (100%)\nFile uploaded. File UID: "));
  }
}

// The packing line counts the files' bytes taken in against their total, so
// it ends on the total however well the build compresses (the archive here is
// a small fraction of it).
TEST_F(CIRunsTest, PackingLineReachesItsTotalForACompressibleBuild) {
  SKIP_FOR_WINDOWS_BUILD("under Wine a terminal is a console of the program's own");
  {
    std::ofstream out(dir.path() / "game.pak", std::ios::binary);
    const std::string line = "level 7: the same row of tiles again and again\n";
    for (int64_t written = 0; written < 48 * kMiB; written += static_cast<int64_t>(line.size()))
      out << line;
  }
  writeManifest({"game.pak"});
  const int64_t size = static_cast<int64_t>(std::filesystem::file_size(dir.path() / "game.pak"));
  Environment e = env();
  e["TERM"] = "xterm";
  WatchedRun run(addfilesArgs(), e, dir.path(), true);
  EXPECT_EQ(run.finish(), 0) << run.output;
  const std::string total = sizeText(size);
  EXPECT_THAT(run.output, HasSubstr("  zipping and checksumming " + total + " of " + total))
      << run.output;
}

// Started in a console of its own, which is what a double-click on the .exe
// gives it (and what Wine gives it on a terminal), the Windows build says
// where to run it instead, leaves the message up for 5 seconds and fails
// before it reads anything.
TEST_F(CIRunsTest, WindowsBuildInAConsoleOfItsOwnExplainsItself) {
  if (!testingWindowsBuild()) GTEST_SKIP() << "a start from the Windows desktop";
  int console = -1;
  int replica = -1;
  ASSERT_EQ(openpty(&console, &replica, nullptr, nullptr, nullptr), 0);
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  Environment environment = cleanEnvironment();
  for (const auto& [name, value] : env()) environment[name] = value;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = startChild({.program = gantrixBinary(),
                          .argv0 = "gantrix",
                          .args = {"builds", "--json"},
                          .env = environment,
                          .cwd = dir.path(),
                          .stdinFd = replica,
                          .stdoutFd = replica,
                          .stderrFd = errors[1]});
  close(replica);
  close(errors[1]);
  std::string err;
  char buffer[4096];
  for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;)
    err.append(buffer, static_cast<size_t>(n));
  close(errors[0]);
  int status = reapChild(pid);
  auto waited = std::chrono::steady_clock::now() - start;
  close(console);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(err,
            "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n");
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  EXPECT_TRUE(store.requests().empty());
}

TEST_F(CIRunsTest, SkipUnchangedUploadsOnlyWhatTheBuildLacks) {
  writeRandomFile(dir.path() / "game.pak", 4096, 1);
  writeManifest({"game.pak"});
  RunResult first = addfiles({"--json"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  std::string firstUID = Json::parse(first.out)["builds"][0]["file_uid"];

  struct Case {
    const char* name;
    uint64_t seed;  // of the file's bytes: 1 is the uploaded file
    bool flag;
    bool skipped;
  };
  for (const Case& c :
       {Case{"same bytes, flag", 1, true, true}, Case{"same bytes, no flag", 1, false, false},
        Case{"changed bytes, flag", 2, true, false}}) {
    SCOPED_TRACE(c.name);
    // Rewriting the same bytes would still change the archive (timestamps).
    if (c.seed != 1) writeRandomFile(dir.path() / "game.pak", 4096, c.seed);
    store.clearRequests();
    std::vector<std::string> args{"--json"};
    if (c.flag) args.push_back("--skip-unchanged");
    RunResult run = addfiles(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json build = Json::parse(run.out)["builds"][0];
    EXPECT_EQ(build.contains("skipped"), c.skipped) << build;
    EXPECT_EQ(requestsTo(kFilesPath).empty(), c.skipped);
    if (c.skipped) {
      EXPECT_EQ(build["skipped"], true);
      EXPECT_EQ(build["file_uid"], firstUID);
      EXPECT_THAT(run.err, HasSubstr("The build already holds this file; nothing uploaded. "
                                     "File UID: " +
                                     firstUID + "\n"));
    }
    if (!c.skipped) firstUID = build["file_uid"];
  }
}

// A run stopped in the middle of a chunked upload; the rerun of the same
// files opens a session that the store has kept and sends only the rest.
TEST_F(CIRunsTest, RerunAfterAKilledUploadResumesWhereTheStoreStopped) {
  writeRandomFile(dir.path() / "game.pak", 80 * kMiB);
  writeManifest({"game.pak"});
  store.addFault({{"path", kFilesPath}, {"skip", 2}, {"delay_ms", 8000}, {"status", 503}});
  pid_t pid = startGantrix({"addfiles", "--asset", "addfiles.yml"}, env(), dir.path());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (requestsTo(kFilesPath).size() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(requestsTo(kFilesPath).size(), 3u) << "the third chunk never started";
  kill(pid, cleanStopSignal());
  reapChild(pid);
  store.clearFaults();
  store.clearRequests();

  RunResult rerun = addfiles();
  ASSERT_EQ(rerun.exitCode, 0) << rerun.out << rerun.err;
  std::vector<Json> chunks = requestsTo(kFilesPath);
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks.front()["headers"]["content-range"],
            "bytes 33554432-50331647/" + std::to_string(storedFile()["size"].get<int64_t>()));
  EXPECT_EQ(chunks.size(), 4u);  // 48 MiB and the last bytes after the first 32 MiB
  EXPECT_THAT(rerun.out, HasSubstr(" chunks)\n  the store already holds 32.0 MB of 80.0 MB; "
                                   "resuming\n  uploaded 48.0 MB of 80.0 MB (60%)\n"));
  std::smatch checksum;
  ASSERT_TRUE(std::regex_search(rerun.out, checksum, std::regex("Checksum: ([0-9a-f]{64})")));
  EXPECT_EQ(storedFile()["checksum"], checksum[1].str());
}

}  // namespace
}  // namespace gantrix::e2e
