#include "sys/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "sys/environment.h"

namespace gantrix {

// A POSIX program always has a terminal or a parent that gave it its streams.
bool startedOutsideConsole() {
  return false;
}

namespace {

// A standard stream the parent closed gets a stand-in, so that no file or
// socket the run opens takes its number and receives what is meant for it.
// Standard output gets /dev/full: every write fails, as on the closed
// descriptor, and the run reports that its output was lost.
void holdClosedStreams() {
  const char* const standIns[] = {"/dev/null", "/dev/full", "/dev/null"};
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int opened = open(standIns[fd], fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

void prepareProcess() {
  holdClosedStreams();
  // A closed pipe or socket must surface as a write error, not kill the run.
  std::signal(SIGPIPE, SIG_IGN);
  // std::cout writes through stdio, which buffers whole blocks on a pipe: a
  // CI log would stay empty until the end, or for good after a kill.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

void useUTF8Console() {}

LiveStyle liveStyle(const std::ostream& stream) {
  bool terminal = false;
  if (stream.rdbuf() == std::cout.rdbuf())
    terminal = isatty(STDOUT_FILENO) == 1;
  else if (stream.rdbuf() == std::cerr.rdbuf())
    terminal = isatty(STDERR_FILENO) == 1;
  return terminalStyle(terminal, environmentVariable("TERM"));
}

}  // namespace gantrix
