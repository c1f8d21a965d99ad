#include "sys/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

namespace gantrix {

// Started from Explorer, the program gets a console of its own that closes
// with it; from cmd.exe or PowerShell the console is shared with the shell.
// Output sent anywhere but a console (a pipe, a file, a CI log) has a reader
// and never waits.
bool startedOutsideConsole() {
  DWORD processes[2];
  DWORD mode = 0;
  return GetConsoleProcessList(processes, 2) == 1 &&
         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void prepareProcess() {
  // The program's texts are UTF-8; the console shows them as such only in
  // that code page, and reads typed text in it too.
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  // Text mode would turn "\n" into "\r\n" and stop reading at a Ctrl-Z byte:
  // outputs and what is piped in must be the same bytes on every system.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // As on POSIX, a log fed by a pipe must follow the run; the Windows C
  // runtime buffers a line-buffered stream as whole blocks, so stdout is
  // left unbuffered instead.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

bool isTerminal(const std::ostream& stream) {
  DWORD which = 0;
  if (stream.rdbuf() == std::cout.rdbuf())
    which = STD_OUTPUT_HANDLE;
  else if (stream.rdbuf() == std::cerr.rdbuf())
    which = STD_ERROR_HANDLE;
  else
    return false;
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace gantrix
