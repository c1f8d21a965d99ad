#include "sys/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>

namespace gantrix {
namespace {

static_assert(kConsoleVirtualTerminal == ENABLE_VIRTUAL_TERMINAL_PROCESSING);

// What the console had before the run changed it. Read by the console
// control handler, which runs on a thread of its own, hence atomics; a code
// page of 0 was not read (no console) and is never put back.
std::atomic<UINT> savedInputCP{0};
std::atomic<UINT> savedOutputCP{0};
// The handle whose output mode was given escape processing, and its mode before.
std::atomic<HANDLE> escapesHandle{nullptr};
std::atomic<DWORD> savedOutputMode{0};

void restoreConsole() {
  if (UINT cp = savedInputCP.exchange(0); cp != 0) SetConsoleCP(cp);
  if (UINT cp = savedOutputCP.exchange(0); cp != 0) SetConsoleOutputCP(cp);
  if (HANDLE handle = escapesHandle.exchange(nullptr); handle != nullptr)
    SetConsoleMode(handle, savedOutputMode.load());
}

// Puts the console back and lets the next handler (the temporary files'
// cleanup, else the system's) end the process as it would have.
BOOL WINAPI restoreOnInterrupt(DWORD) {
  restoreConsole();
  return FALSE;
}

std::optional<uint32_t> outputMode(HANDLE handle) {
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
    return std::nullopt;
  return mode;
}

}  // namespace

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

void useUTF8Console() {
  static std::once_flag once;
  std::call_once(once, [] {
    savedInputCP = GetConsoleCP();
    savedOutputCP = GetConsoleOutputCP();
    std::atexit(restoreConsole);
    SetConsoleCtrlHandler(restoreOnInterrupt, TRUE);
    // The console then shows the program's UTF-8 texts as such, and reads
    // typed text in it too.
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
  });
}

LiveStyle liveStyle(const std::ostream& stream) {
  DWORD which = 0;
  if (stream.rdbuf() == std::cout.rdbuf())
    which = STD_OUTPUT_HANDLE;
  else if (stream.rdbuf() == std::cerr.rdbuf())
    which = STD_ERROR_HANDLE;
  else
    return LiveStyle::none;
  HANDLE handle = GetStdHandle(which);
  std::optional<uint32_t> mode = outputMode(handle);
  return consoleStyle(mode, [&] {
    // Saved before the change, so an interrupt in between puts back the old mode.
    savedOutputMode = static_cast<DWORD>(*mode);
    HANDLE none = nullptr;
    if (!escapesHandle.compare_exchange_strong(none, handle)) return false;
    if (SetConsoleMode(handle, static_cast<DWORD>(*mode) | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
      return true;
    escapesHandle = nullptr;
    return false;
  });
}

}  // namespace gantrix
