// A stand-in for cmd.exe in the Windows build's console check: it runs a
// program in the console it was started in, so the program shares that
// console as it would a shell's, and reports the console's code pages.
//
//   console_launcher REPORT CODE_PAGE INTERRUPT_MS PROGRAM [ARGUMENT...]
//
// Sets the console's input and output code pages to CODE_PAGE, starts
// PROGRAM, waits (up to 10 s) for the run to switch the output code page
// away from CODE_PAGE, then, when INTERRUPT_MS is not 0, waits that long and
// sends Ctrl-C to the console. Once PROGRAM has ended it writes one line to
// REPORT: "during=IN/OUT after=IN/OUT exit=0xCODE", the code pages seen while
// the program ran and after it ended.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The launcher stays up through the Ctrl-C it sends; a handler, unlike
// ignoring Ctrl-C outright, is not passed on to the program it starts.
BOOL WINAPI ignoreInterrupt(DWORD event) {
  return event == CTRL_C_EVENT ? TRUE : FALSE;
}

std::string commandLine(int argc, char** argv, int first) {
  std::string line;
  for (int i = first; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    line += '"';
    line += argv[i];
    line += '"';
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: console_launcher REPORT CODE_PAGE INTERRUPT_MS PROGRAM [ARG...]\n");
    return 2;
  }
  const char* report = argv[1];
  UINT page = static_cast<UINT>(std::strtoul(argv[2], nullptr, 10));
  DWORD interruptAfter = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
  if (!SetConsoleCP(page) || !SetConsoleOutputCP(page)) {
    std::fprintf(stderr, "console_launcher: no console to set code page %u on\n", page);
    return 2;
  }
  SetConsoleCtrlHandler(ignoreInterrupt, TRUE);

  std::string line = commandLine(argc, argv, 4);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "console_launcher: cannot start %s (%lu)\n", line.c_str(), GetLastError());
    return 2;
  }
  UINT duringIn = GetConsoleCP(), duringOut = GetConsoleOutputCP();
  for (int waited = 0; waited < 10000 && duringOut == page; waited += 10) {
    if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) break;
    duringIn = GetConsoleCP();
    duringOut = GetConsoleOutputCP();
  }
  if (interruptAfter != 0) {
    Sleep(interruptAfter);
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  FILE* out = std::fopen(report, "wb");
  if (out == nullptr) return 2;
  std::fprintf(out, "during=%u/%u after=%u/%u exit=0x%lX\n", duringIn, duringOut, GetConsoleCP(),
               GetConsoleOutputCP(), code);
  std::fclose(out);
  return 0;
}
