// Scalars under the YAML 1.2 core schema: what an unquoted scalar means, and
// the one text each non-text value is written as.
#pragma once

#include <string>
#include <string_view>

#include "manifest/yaml_value.h"

namespace gantrix {

// Null (~, null, Null, NULL, empty), Bool (true/True/TRUE, false/...), Int
// (decimal with a sign, 0o octal, 0x hexadecimal), Float (decimals with a
// fraction or exponent, .inf and .nan in their three spellings), else String.
YAMLKind resolvePlain(std::string_view text);

// The text a resolved scalar is written as: "null", "true", "false", integers
// in decimal, floats as their shortest round-trip text (".inf", "-.inf",
// ".nan" for the specials). A String gives its text unchanged.
std::string canonicalScalar(YAMLKind kind, std::string_view text);

// y, yes, on, off and their spellings (booleans), << (a merge) and = (a
// value key): not texts to readers of the older YAML 1.1 rules, texts to ours.
// Written quoted so that every reader agrees.
bool isLegacyNonText(std::string_view text);

}  // namespace gantrix
