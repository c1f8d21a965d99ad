// The harness every end-to-end test stands on: processes run with a clean
// environment, no stray descriptors, no zombies, and outputs of any size.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "e2e/support/harness.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;

RunResult shell(const std::string& script, const RunOptions& options = {}) {
  return runProgram("/bin/sh", {"-c", script}, options);
}

TEST(HarnessTest, FeedsStdinAndReadsLargeOutputsOnBothStreams) {
  // Each output is far larger than a pipe holds, so reading one stream
  // after the other would deadlock.
  RunOptions options;
  // One mebibyte of input, which cat copies out ahead of the 3000000 'o' bytes; the expected
  // output has the same order.
  options.stdinText = std::string(1 << 20, 'i');
  RunResult result = shell(
      "cat; head -c 3000000 /dev/zero | tr '\\0' e >&2; head -c 3000000 /dev/zero | tr '\\0' o; "
      "exit 3",
      options);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.out, options.stdinText + std::string(3000000, 'o'));
  EXPECT_EQ(result.err, std::string(3000000, 'e'));
}

TEST(HarnessTest, EnvironmentHoldsOnlyTheBasicsAndWhatTheTestPasses) {
  // Set in the test process itself, to prove that a variable found there does not reach the child.
  ASSERT_EQ(setenv("KORVANE_SECRET_KEY", "from-the-developer", 1), 0);
  RunOptions options;
  // LANG is already "C" in the clean environment, so this also checks that a test's value replaces
  // the basic one.
  options.env = {{"KORVANE_API_URL", "http://127.0.0.1:1/api/v1"}, {"LANG", "C.UTF-8"}};
  RunResult result = runProgram("/usr/bin/env", {}, options);
  unsetenv("KORVANE_SECRET_KEY");

  Environment want = cleanEnvironment();
  want["KORVANE_API_URL"] = "http://127.0.0.1:1/api/v1";
  want["LANG"] = "C.UTF-8";
  std::string expected;
  // The child's environment is built by walking an Environment in the same way, so the lines come
  // in the same order.
  for (const auto& [name, value] : want) expected += name + "=" + value + "\n";
  EXPECT_EQ(result.out, expected);
}

TEST(HarnessTest, RunsInTheGivenDirectory) {
  TempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  EXPECT_EQ(runProgram("/bin/pwd", {}, options).out, dir.path().string() + "\n");
}

TEST(HarnessTest, ChildGetsOnlyTheStandardDescriptors) {
  int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(leaked, 0);
  // $$ is the process the harness started, so the listing shows what that process inherited.
  RunResult result = shell("ls /proc/$$/fd");
  ::close(leaked);
  EXPECT_EQ(result.out, "0\n1\n2\n");
}

TEST(HarnessTest, TimeOutKillsTheProgramAndFailsTheTest) {
  RunResult result;
  RunOptions options;
  options.timeout = std::chrono::milliseconds(200);
  // exec makes sleep take over the shell's process, so the kill hits sleep itself and not just a
  // shell waiting for it. The macro swallows the expected failure, which would otherwise fail this
  // test.
  EXPECT_NONFATAL_FAILURE(result = shell("echo started; exec sleep 30", options), "timed out");
  EXPECT_EQ(result.exitCode, -1);
  // Output that arrived before the deadline is kept even though the program was killed.
  EXPECT_EQ(result.out, "started\n");
}

TEST(HarnessTest, EndBySignalFailsTheTest) {
  RunResult result;
  EXPECT_NONFATAL_FAILURE(result = shell("kill -SEGV $$"), "signal 11");
  // SIGSEGV is 11, so the code is 139, as a shell would report it.
  EXPECT_EQ(result.exitCode, 128 + SIGSEGV);
}

TEST(HarnessTest, LeavesNoChildBehind) {
  shell("exit 0");
  { Devstore store; }
  // ECHILD means there are no children at all. A child still running would give 0, and a zombie
  // would give its pid.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(HarnessTest, DevstoreStopsWithItsFixture) {
  pid_t pid;
  {
    Devstore store;
    pid = store.pid();
    // Signal 0 delivers nothing and only checks that the process exists.
    ASSERT_EQ(kill(pid, 0), 0);
  }
  // A zombie would still be found here, so this shows that the emulator was reaped as well as
  // stopped.
  EXPECT_EQ(kill(pid, 0), -1);
}

TEST(HarnessTest, DevstoreThatCannotStartReportsItsError) {
  try {
    Devstore store({"--port", "not-a-port"});
    ADD_FAILURE() << "the emulator started";
  } catch (const std::exception& error) {
    EXPECT_THAT(error.what(), HasSubstr("invalid port"));
  }
}

TEST(HarnessTest, TempDirWritesNestedFilesAndRemovesEverything) {
  std::filesystem::path root;
  {
    TempDir dir;
    root = dir.path();
    // The explicit length keeps the zero byte and what follows it, which a plain C string would
    // lose.
    std::filesystem::path file = dir.write("a/b/c.bin", std::string("x\0y", 3));
    EXPECT_EQ(file, root / "a/b/c.bin");
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), std::string("x\0y", 3));
  }
  EXPECT_FALSE(std::filesystem::exists(root));
}

}  // namespace
}  // namespace gantrix::e2e
