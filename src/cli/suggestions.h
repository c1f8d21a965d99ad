// "Did you mean this?" for a mistyped command name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace cli {

// The available children of `command`, by name, whose name is within an edit
// distance of 2 of `typed` or starts with it (ignoring case). Hidden commands
// are never suggested.
std::vector<std::string> suggestionsFor(const Command& command, std::string_view typed);

// "\n\nDid you mean this?\n" and a "\t<name>\n" line per suggestion, or
// nothing when there is none; appended to the unknown-command message.
std::string suggestionText(const std::vector<std::string>& suggestions);

}  // namespace cli
