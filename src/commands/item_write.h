// The JSON bodies that `items create` and `items edit` send, built from the
// command's options: a member goes out only when the user asked for it, so
// an edit never resets what it did not mention.
#pragma once

#include <string_view>

#include "cli/command.h"
#include "text/json.h"

namespace gantrix {

// What a JSON-valued option sends: the value when the text is exactly one
// JSON value (surrounding white space allowed), else the text itself as a
// JSON string, for the service to judge. Integers keep their exact value.
Json jsonRaw(std::string_view text);

// The item write body from the options of `items create` or `items edit`.
// An option the command does not have counts as neither set nor given.
Json itemWriteBody(const cli::OptionValues& options);

}  // namespace gantrix
