/*
 * Adapts the tests' expectations to the build they run, with one cached environment check choosing
 * the branch in the other functions. Those cover path separators, stop signals, wait statuses and
 * the temporary files left in a directory.
 */
#include "e2e/support/system_under_test.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

namespace gantrix::e2e {

bool testingWindowsBuild() {
  // Read once, on the first call; changing the variable later in the process has no effect.
  static const bool windows = [] {
    const char* value = std::getenv("GANTRIX_E2E_WINDOWS");
    return value != nullptr && std::string_view(value) == "1";
  }();
  return windows;
}

std::string nativePath(std::string path) {
  if (testingWindowsBuild()) std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

int cleanStopSignal() {
  return testingWindowsBuild() ? SIGINT : SIGTERM;
}

bool endedByInterrupt(int status, int signal) {
  // Only the low byte is compared, so the expected exit status is 0x3A, or 58.
  constexpr unsigned kControlCExit = 0xC000013A;
  if (testingWindowsBuild())
    return signal == SIGINT && WIFEXITED(status) &&
           static_cast<unsigned>(WEXITSTATUS(status)) == (kControlCExit & 0xff);
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

bool isEmptyOnceSettled(const std::filesystem::path& dir) {
  if (!testingWindowsBuild()) return std::filesystem::is_empty(dir);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!std::filesystem::is_empty(dir) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Looks again because the loop may have ended at the deadline instead of on an empty directory.
  return std::filesystem::is_empty(dir);
}

int temporaryFilesOf(pid_t pid, const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  auto entries = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  int count = static_cast<int>(entries);
  if (testingWindowsBuild()) return count;  // Windows names every file it has
  std::error_code ignored;
  // If the process is already gone this listing is empty, and only the named entries are counted.
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    // An unnamed file shows as "<dir>/#<inode> (deleted)".
    fs::path target = fs::read_symlink(fd.path(), ignored);
    if (target.parent_path() == dir && target.string().ends_with(" (deleted)")) ++count;
  }
  return count;
}

}  // namespace gantrix::e2e
