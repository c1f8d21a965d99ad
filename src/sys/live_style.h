// How a live line may be drawn on an output stream, decided once per run from
// what the stream is. Kept apart from the system calls so the decision can be
// checked on every system.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace gantrix {

enum class LiveStyle {
  none,     // not a terminal (a pipe, a file, a test's stream): no live line
  plain,    // carriage returns, and blanks over what is left of a longer line
  escapes,  // as plain, with "erase to the end of the line" in place of blanks
};

// The output mode bit that makes a Windows console act on escape sequences.
inline constexpr uint32_t kConsoleVirtualTerminal = 0x0004;

// A Windows console: `mode` is its output mode, none when the handle is not a
// console. Escape sequences only where the console acts on them: the mode has
// the bit already, or `enableEscapes` (asked at most once) got the console
// to take it. Windows' console before Windows 10 and a console host with
// escapes turned off refuse, and would print them as "←[K".
LiveStyle consoleStyle(std::optional<uint32_t> mode, const std::function<bool()>& enableEscapes);

// A POSIX stream: `terminal` when it is a terminal, and TERM, which tells
// whether that terminal understands escape sequences ("dumb" or unset: no).
LiveStyle terminalStyle(bool terminal, const std::optional<std::string>& term);

}  // namespace gantrix
