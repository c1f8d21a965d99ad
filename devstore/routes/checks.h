// Small checks of JSON request bodies shared by the store's routes. The
// emulator is strict on purpose: a member the store does not know, or one of
// the wrong type, is refused so a client's mistakes show in its tests.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "json.h"

namespace devstore {

inline bool isText(const Json& value) {
  return value.is_string();
}
inline bool isFilledText(const Json& value) {
  return value.is_string() && !value.get_ref<const std::string&>().empty();
}
// JSON integers only: 1.0 is a floating number and does not count.
inline bool isInteger(const Json& value) {
  return value.is_number_integer();
}
inline bool isPositive(const Json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>() > 0;
  return value.is_number_integer() && value.get<int64_t>() > 0;
}

// A SHA-256 as the store writes it: 64 lower-case hexadecimal digits.
inline bool isChecksum(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

inline bool isTextList(const Json& value) {
  if (!value.is_array()) return false;
  for (const Json& element : value)
    if (!element.is_string()) return false;
  return true;
}

// The first member of the object that is not among `known`; empty when none.
inline std::string unknownMember(const Json& object,
                                 std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : object.items()) {
    bool found = false;
    for (std::string_view name : known) found = found || key == name;
    if (!found) return key;
  }
  return "";
}

// The state's list under `key`, made an empty one when it is missing or
// not a list (a test may have seeded anything).
inline Json& arrayIn(Json& state, const std::string& key) {
  Json& list = state[key];
  if (!list.is_array()) list = Json::array();
  return list;
}

// The id as text, the way cursors and messages show it.
inline std::string idText(const Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace devstore
