// Running programs as a user's shell would, with nothing of the test's own
// environment leaking in: the real gantrix binary, and the emulator.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace gantrix::e2e {

using Environment = std::map<std::string, std::string>;

struct RunResult {
  int exitCode = -1;  // 128 + the signal when a signal ended it; -1 after a time-out
  std::string out;
  std::string err;
};

struct RunOptions {
  // Added to the clean environment (PATH, HOME, TMPDIR, LANG=C), replacing
  // variables of the same name. KORVANE_* reach the program only from here.
  Environment env;
  std::string stdinText;      // written to standard input, which then closes
  std::filesystem::path cwd;  // empty: the test's working directory
  std::chrono::milliseconds timeout = std::chrono::seconds(120);
};

// PATH, HOME and TMPDIR as the test has them (when set), and LANG=C.
Environment cleanEnvironment();

// The program the tests run as gantrix: the binary of this build, or the one
// GANTRIX_E2E_BINARY names, such as a wrapper that runs the Windows build
// under Wine.
const std::string& gantrixBinary();

// Runs `program` with `args` (argv[0] is `program`'s file name), feeding
// stdin and reading both outputs at once so no pipe can fill up. A time-out
// kills the program and fails the test, as does an end by a signal.
RunResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// Runs the gantrix binary under test, as "gantrix".
RunResult runGantrix(const std::vector<std::string>& args, const RunOptions& options = {});

// The low-level start used by the above and by Devstore: the child gets the
// three descriptors as its standard streams and no other open descriptor,
// default signal handling, and is killed if the test process dies first.
struct ChildLaunch {
  std::filesystem::path program;
  std::string argv0;
  std::vector<std::string> args;
  Environment env;
  std::filesystem::path cwd;
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
};
pid_t startChild(const ChildLaunch& launch);

// Starts the gantrix binary in the background with `env` added to the clean
// environment, for tests that signal, race or watch a run; reap it with
// reapChild. Its standard output and error both go to `outputFd` when one is
// given (the caller keeps and closes it), else to /dev/null like its input.
pid_t startGantrix(const std::vector<std::string>& args, const Environment& env,
                   const std::filesystem::path& cwd, int outputFd = -1);

// Waits for the child and gives its wait status.
int reapChild(pid_t pid);

}  // namespace gantrix::e2e
