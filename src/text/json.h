// JSON values as the program holds them, and the exact text it writes.
//
// Objects keep their members in insertion order. Decoded objects are sorted by
// key when read, records are built in their declared order, so writing members
// in stored order gives "maps sorted, records declared" without a second type.
// Integers that fit in 64 bits stay integers: ids are never rounded.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json_fwd.h"

namespace gantrix {

// Decodes JSON text; every object's members come out sorted by key (byte-wise).
// Throws nlohmann::json::parse_error on malformed input and on arrays and
// objects nested deeper than kMaxJSONDepth (text/json_depth.h).
Json parseJSON(std::string_view text);
// As parseJSON, but gives nothing instead of throwing.
std::optional<Json> tryParseJSON(std::string_view text);

// Sorts the members of every object in the value, recursively, by key.
Json sortedKeys(Json value);

// The encoder's text: indent < 0 writes compact JSON, otherwise one member per
// line indented by `indent` spaces per level. "<", ">" and "&" are written as
// \u003c, \u003e and \u0026; U+2028 and U+2029 escaped; invalid UTF-8 becomes
// U+FFFD. Integers exactly; other numbers in their shortest round-trip form
// (plain decimal from 1e-6 up to 1e21, exponent form outside). No trailing
// newline. Throws a plain gantrix::Error for NaN, infinities and binary values,
// which JSON cannot carry.
std::string writeJSON(const Json& value, int indent = -1);

// A decoded value as a signed 64-bit integer: integers as they are, floating
// numbers truncated toward zero (clamped), decimal texts with an optional sign
// parsed (clamped; 0 when not a number, white space included), anything else 0.
int64_t int64Of(const Json& value);

// Member lookup that tolerates a non-object or a missing key: gives null.
const Json& member(const Json& object, std::string_view key);

}  // namespace gantrix
