// Text from outside the program (the service's names and messages, file
// names from disk) made safe to print on a terminal in human output: C0
// controls, DEL, C1 controls and bytes that are not UTF-8 are shown as
// escapes, so the text cannot move the cursor, retitle the window, clear the
// screen or hide lines. Tab and line ends are escaped as well: the program
// lays out its own lines and columns, and a tab or line break from outside
// would misalign them or forge a line. Everything else, backslashes
// included, stays as it is, so ordinary names and Windows paths read
// unchanged. JSON output needs none of this: its writer escapes every control.
#pragma once

#include <string>
#include <string_view>

namespace gantrix {

// \t, \n and \r by name; other C0 controls and DEL as \x1b; C1 controls as
// \u009b; each byte that is not part of valid UTF-8 as \xff.
std::string terminalText(std::string_view text);

// As terminalText, but line feeds and tabs stay: for a whole message of the
// program's own laid out over several lines, such as an error with its hint
// or its "Did you mean" list.
std::string terminalLines(std::string_view text);

}  // namespace gantrix
