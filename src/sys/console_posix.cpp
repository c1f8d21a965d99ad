#include "sys/console.h"

#include <csignal>

namespace gantrix {

// A POSIX program always has a terminal or a parent that gave it its streams.
bool startedOutsideConsole() {
  return false;
}

void prepareProcess() {
  // A closed pipe or socket must surface as a write error, not kill the run.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace gantrix
