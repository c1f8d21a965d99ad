// The body of `lobby set`: only the settings the user gave a value.
#pragma once

#include <optional>
#include <string_view>

#include "text/json.h"

namespace gantrix {

// "1", "t", "T", "TRUE", "true", "True" and their false forms ("0", "f",
// ...); nothing for any other text.
std::optional<bool> boolText(std::string_view text);

// {enabled, ice_enabled, lobby_type}, each only when its text is not empty.
// Usage errors: "--enabled must be true or false", "--ice must be true or
// false", and "pass --enabled, --type, or --ice" when all three are empty.
Json lobbySetBody(std::string_view enabled, std::string_view type, std::string_view ice);

}  // namespace gantrix
