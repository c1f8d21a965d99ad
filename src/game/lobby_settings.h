// The body of `lobby set`: only the settings the user gave a value.
#pragma once

#include <string_view>

#include "text/json.h"

namespace gantrix {

// {enabled, ice_enabled, lobby_type}, each only when its text is not empty;
// the booleans in the spellings the command line takes (cli::booleanValue).
// Usage errors: "--enabled must be true or false", "--ice must be true or
// false", and "pass --enabled, --type, or --ice" when all three are empty.
Json lobbySetBody(std::string_view enabled, std::string_view type, std::string_view ice);

}  // namespace gantrix
