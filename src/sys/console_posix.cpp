#include "sys/console.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

namespace gantrix {

// A POSIX program always has a terminal or a parent that gave it its streams.
bool startedOutsideConsole() {
  return false;
}

void prepareProcess() {
  // A closed pipe or socket must surface as a write error, not kill the run.
  std::signal(SIGPIPE, SIG_IGN);
  // std::cout writes through stdio, which buffers whole blocks on a pipe: a
  // CI log would stay empty until the end, or for good after a kill.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

bool isTerminal(const std::ostream& stream) {
  if (stream.rdbuf() == std::cout.rdbuf()) return isatty(STDOUT_FILENO) == 1;
  if (stream.rdbuf() == std::cerr.rdbuf()) return isatty(STDERR_FILENO) == 1;
  return false;
}

}  // namespace gantrix
