// What a run does to the disk and memory when things go wrong around it: an
// input that changes while it is packed, a run killed while it packs or
// uploads, a temporary directory that takes no more, and a manifest whose
// anchors would multiply its size. The packer is held at a known moment
// through GANTRIX_PACK_PAUSE_FIFO, never by timing.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "e2e/addfiles_test_support.h"

namespace gantrix::e2e {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

class AddfilesDiskTest : public AddfilesTest {
 protected:
  void SetUp() override {
    store.seed({{"builds", Json::array({existingBuild(kBuild)})}});
    fifo = dir.path() / "pause.fifo";
  }

  // The packer's pause: a FIFO it reads to its end after its first read of
  // each input.
  Environment pausedEnv() {
    if (!fs::exists(fifo)) {
      EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    }
    Environment e = env();
    e["GANTRIX_PACK_PAUSE_FIFO"] = fifo.string();
    return e;
  }

  // Waits until the packer holds the pause (the FIFO then has its reader):
  // the descriptor that lets it go on when closed, or -1 if the run ended
  // or never got there.
  int waitForPause(pid_t pid) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) return fd;
      int status = 0;
      if (errno != ENXIO || waitpid(pid, &status, WNOHANG) == pid) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

  // Standard output and error of a background run, written to one file.
  int outputFile() {
    return open((dir.path() / "run.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  std::string output() {
    std::ifstream in(dir.path() / "run.out");
    return {std::istreambuf_iterator<char>(in), {}};
  }

  bool nothingUploaded() {
    return requestsTo(kFilesPath).empty() && requestsTo(kSessionsPath).empty();
  }

  fs::path fifo;
};

// Each way an input can change while its bytes are read fails the run
// before anything is sent, and the archive goes with it.
TEST_F(AddfilesDiskTest, InputChangedWhilePackedFailsTheRun) {
  SKIP_FOR_WINDOWS_BUILD("the pause is a FIFO");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
  };
  const Case cases[] = {
      {"truncated", [](const fs::path& file) { fs::resize_file(file, 100 * 1024); }},
      {"grown",
       [](const fs::path& file) {
         std::ofstream(file, std::ios::binary | std::ios::app) << std::string(kMiB, 'g');
       }},
      // Same size, other bytes: only the modification time tells.
      {"rewritten in place",
       [](const fs::path& file) {
         std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
         out.seekp(2 * kMiB);
         out << std::string(4096, 'r');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.clearRequests();
    fs::path input = dir.path() / "game.pak";
    writeRandomFile(input, 4 * kMiB);
    // An old modification time, so that any write later shows.
    struct timespec old[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, input.c_str(), old, 0), 0);
    writeManifest({"game.pak"});

    int out = outputFile();
    pid_t pid = startGantrix({"addfiles", "--asset", "addfiles.yml"}, pausedEnv(), dir.path(), out);
    close(out);
    int pause = waitForPause(pid);
    ASSERT_GE(pause, 0) << "the packer never paused";
    c.change(input);
    close(pause);
    int status = reapChild(pid);

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_THAT(output(), HasSubstr("Error: game.pak changed while it was being packed\n"));
    EXPECT_THAT(output(), Not(HasSubstr("Checksum:")));
    EXPECT_TRUE(nothingUploaded());
    EXPECT_TRUE(fs::is_empty(tmp.path()));
  }
}

// Killed outright (an OOM kill, a runner's hard time-out) or hung up on (a
// dropped ssh session), while packing or while uploading: the archive, which
// has no name, goes with the process. Counted, not looked up by name.
TEST_F(AddfilesDiskTest, KilledRunLeavesNoArchive) {
  enum class Stage { Packing, Uploading };
  struct Case {
    Stage stage;
    int signal;
  };
  const Case cases[] = {{Stage::Packing, SIGKILL},
                        {Stage::Packing, SIGHUP},
                        {Stage::Uploading, SIGKILL},
                        {Stage::Uploading, SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stage == Stage::Packing ? "packing, " : "uploading, ") +
                 strsignal(c.signal));
    // The Windows build has no FIFO pause and no SIGHUP; what a kill leaves
    // is the point there as well.
    if (testingWindowsBuild() && (c.stage == Stage::Packing || c.signal != SIGKILL)) continue;
    store.clearFaults();
    store.clearRequests();
    writeRandomFile(dir.path() / "game.pak", 64 * kMiB + 1);
    writeManifest({"game.pak"});
    pid_t pid = 0;
    int pause = -1;
    if (c.stage == Stage::Packing) {
      pid = startGantrix({"addfiles", "--asset", "addfiles.yml"}, pausedEnv(), dir.path());
      pause = waitForPause(pid);
      ASSERT_GE(pause, 0) << "the packer never paused";
    } else {
      store.addFault({{"path", kFilesPath}, {"skip", 1}, {"delay_ms", 5000}, {"status", 503}});
      pid = startGantrix({"addfiles", "--asset", "addfiles.yml"}, env(), dir.path());
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (requestsTo(kFilesPath).size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_EQ(requestsTo(kFilesPath).size(), 2u) << "the second chunk never started";
    }
    EXPECT_EQ(temporaryFilesOf(pid, tmp.path()), 1) << "the archive should exist now";
    kill(pid, c.signal);
    int status = reapChild(pid);
    if (pause >= 0) close(pause);
    if (!testingWindowsBuild()) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    }
    EXPECT_TRUE(isEmptyOnceSettled(tmp.path()));
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 0);
  }
}

// The files a traced run created in `tmp` (unnamed, or named where the file
// system cannot do without a name) and the files it opened there at all.
struct TmpOpens {
  int created = 0;
  int opened = 0;
};
TmpOpens opensIn(const fs::path& trace, const fs::path& tmp) {
  TmpOpens opens;
  std::ifstream in(trace);
  const std::string quoted = "\"" + tmp.string();
  for (std::string line; std::getline(in, line);) {
    if (line.find(quoted) == std::string::npos || line.find("= -1") != std::string::npos) continue;
    ++opens.opened;
    if (line.find("O_TMPFILE") != std::string::npos || line.find("O_CREAT") != std::string::npos)
      ++opens.created;
  }
  return opens;
}

// A symbols directory is packed once a run, by the local check before the
// first request, and that archive is the one sent; nothing in TMPDIR is
// opened again by name, so every upload reads the handle that wrote it. The
// archives have no name: their creations are counted in a trace of the run.
TEST_F(AddfilesDiskTest, EachArchiveIsMadeOnceAndSentFromItsHandle) {
  SKIP_FOR_WINDOWS_BUILD("traces the Linux build's system calls");
  ASSERT_TRUE(fs::exists("/usr/bin/strace")) << "scripts/install-deps --tests installs strace";
  writeRandomFile(dir.path() / "game.pak", 4096);
  writeManifest({"game.pak"});
  dir.write("build.yml",
            "version: v1\nspec: build\nasset:\n  title: Night Run\n  type: game\n"
            "  description: A racing game\n  version: 1.3.0\n  os: linux\n");
  dir.write("syms/game.sym", moduleFile("game"));
  dir.write("syms/lib/net.sym", moduleFile("net"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int archives;
  };
  const Case cases[] = {
      {"addfiles: the build's archive and the symbols'",
       {"addfiles", "--asset", "addfiles.yml", "--symbols", "syms"},
       2},
      {"build: the symbols' alone", {"build", "--asset", "build.yml", "--symbols", "syms"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.clearRequests();
    const fs::path trace = dir.path() / "opens.trace";
    std::vector<std::string> args = {"-f",   "-qq",          "-s",
                                     "4096", "-e",           "trace=open,openat",
                                     "-o",   trace.string(), gantrixBinary()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // A sanitized build's leak check cannot work under ptrace; every other
    // run of these commands still has it.
    Environment traced = env();
    traced["ASAN_OPTIONS"] = "detect_leaks=0";
    RunResult result = runProgram("/usr/bin/strace", args, {.env = traced, .cwd = dir.path()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    TmpOpens opens = opensIn(trace, tmp.path());
    EXPECT_EQ(opens.created, c.archives);
    EXPECT_EQ(opens.opened, c.archives);
    auto sent = requestsTo("/api/v1/tool/upload/symbols");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(part(sent[0], "file")["sha256"], part(sent[0], "checksum")["value"]);
  }
}

// A temporary directory that takes no more bytes (here a file-size limit,
// which fails the archive's writes as a full disk does) is named as the
// place that failed, not the input whose bytes were being written.
TEST_F(AddfilesDiskTest, FullTemporaryDirectoryIsNamed) {
  SKIP_FOR_WINDOWS_BUILD("the limit is a POSIX resource limit");
  writeRandomFile(dir.path() / "game.pak", 8 * kMiB);
  writeManifest({"game.pak"});
  // SIGXFSZ ignored, so the write fails instead of ending the process.
  RunResult result = runProgram("/bin/sh",
                                {"-c", "trap '' XFSZ; ulimit -f 1024; exec \"$0\" \"$@\"",
                                 gantrixBinary(), "addfiles", "--asset", "addfiles.yml"},
                                {.env = env(), .cwd = dir.path()});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(result.err, "Error: failed to create zip: cannot write to the temporary directory " +
                            tmp.path().string() + ": File too large\n");
  EXPECT_TRUE(nothingUploaded());
}

// Sixty nested anchored sequences around a list that decodes to some 10 MB:
// no alias at all, but every anchor keeps a copy. Refused early, in bounded
// memory, with a message that says why.
TEST_F(AddfilesDiskTest, AnchorsAreRefusedInBoundedMemory) {
  std::string text =
      "version: v1\nspec: addfiles\nasset:\n  type: game\n  version: 1.2.0\n  os: linux\n"
      "  arch: x86_64\n  channel: stable\n  files:\n    - file: game.pak\n  extra: &a0\n";
  std::string indent = "    ";
  for (int level = 1; level < 60; ++level, indent += "  ")
    text += indent + "- &a" + std::to_string(level) + "\n";
  text += indent + "- k: [\n";
  std::string line;
  for (int i = 0; i < 32; ++i) line += "1,";
  for (int i = 0; i < 3200; ++i) text += line + "\n";
  text += "]\n";
  dir.write("addfiles.yml", text);
  dir.write("game.pak", "content");

  int out = outputFile();
  pid_t pid = startGantrix({"addfiles", "--asset", "addfiles.yml"}, env(), dir.path(), out);
  close(out);
  int status = 0;
  struct rusage usage {};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_THAT(output(), HasSubstr("Error: failed to parse YAML: line "));
  EXPECT_THAT(output(),
              HasSubstr(": anchors and aliases expand to too much data in addfiles.yml\n"));
  EXPECT_TRUE(store.requests().empty());
#if !defined(__SANITIZE_ADDRESS__)
  // Peak memory, where it is the program's own (not a sanitizer's or Wine's).
  if (!testingWindowsBuild()) {
    EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "KB";
  }
#endif
}

}  // namespace
}  // namespace gantrix::e2e
