#include "e2e/support/system_under_test.h"

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string_view>

namespace gantrix::e2e {

bool testingWindowsBuild() {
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
  constexpr unsigned kControlCExit = 0xC000013A;
  if (testingWindowsBuild())
    return signal == SIGINT && WIFEXITED(status) &&
           static_cast<unsigned>(WEXITSTATUS(status)) == (kControlCExit & 0xff);
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

}  // namespace gantrix::e2e
