// Reading option values written as text: the forms the parser accepts for
// booleans and integers, and the messages it gives for the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// Both throw std::invalid_argument with the reason, `parsing "x": invalid
// syntax` or `parsing "x": value out of range`, which the parser puts after
// its own "invalid argument" text.

// true for 1, t, T, TRUE, true, True; false for 0, f, F, FALSE, false, False;
// nothing for any other text.
std::optional<bool> booleanValue(std::string_view text);

// As booleanValue, throwing for any other text.
bool parseBoolean(std::string_view text);

// A decimal with an optional sign, within [min, max].
int64_t parseInteger(std::string_view text, int64_t min, int64_t max);

}  // namespace cli
