#include "sys/environment.h"

#include <vector>

#include "sys/wide_text_win32.h"

namespace gantrix {

// The wide environment is the system's own: the narrow copy the C runtime
// keeps is in the console's code page and loses what it cannot show.
std::optional<std::string> environmentVariable(const std::string& name) {
  std::wstring wideName = widen(name);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD length =
        GetEnvironmentVariableW(wideName.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0)
      return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                      : std::optional<std::string>("");
    if (length < buffer.size()) return narrow({buffer.data(), length});
    buffer.resize(length);
  }
}

}  // namespace gantrix
