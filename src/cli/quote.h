// Quoting for the parser's own messages. A local copy on purpose: the
// framework depends on nothing else in the program.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The text in double quotes with backslash escapes (\" \\ \n \t ... and \xNN
// for other control characters); bytes of UTF-8 characters pass unchanged.
std::string quote(std::string_view text);

// One character in single quotes, as the parser names a one-letter option.
std::string quoteChar(char c);

}  // namespace cli
