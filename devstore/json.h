// The emulator's JSON value: members keep the order in which they were set,
// so replies and the state file read in a stable, deliberate order.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace devstore {

using Json = nlohmann::ordered_json;

// Compact JSON text. Request bytes end up in the log as they came, so bytes
// that are not UTF-8 are written as U+FFFD instead of failing the reply.
inline std::string jsonText(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace devstore
