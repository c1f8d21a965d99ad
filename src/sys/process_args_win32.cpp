#include "sys/process_args.h"

#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

#include <memory>

#include "sys/wide_text_win32.h"

namespace gantrix {
namespace {

struct FreeLocal {
  void operator()(wchar_t** memory) const { LocalFree(memory); }
};

}  // namespace

std::vector<std::string> commandArguments(int argc, char** argv) {
  int count = 0;
  std::unique_ptr<wchar_t*, FreeLocal> wide(CommandLineToArgvW(GetCommandLineW(), &count));
  // Without the system's copy, main's is still the best there is.
  if (!wide) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(narrow(wide.get()[i]));
  return args;
}

}  // namespace gantrix
