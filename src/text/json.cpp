#include "text/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "text/json_depth.h"

namespace gantrix {
namespace {

// The deepest nesting of arrays and objects in the text, brackets inside
// strings not counted. Stops counting once past the limit.
size_t nestingDepth(std::string_view text) {
  size_t depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size() && deepest <= kMaxJSONDepth; ++i) {
    char c = text[i];
    if (inString) {
      // Steps over the escaped character, so the quote in \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth > 0 test keeps a stray closing bracket from wrapping the unsigned count;
      // rejecting such text is left to the parser.
      --depth;
    }
  }
  return deepest;
}

void sortInPlace(Json& value) {
  if (value.is_array()) {
    for (Json& element : value) sortInPlace(element);
    return;
  }
  if (!value.is_object()) return;
  // The ordered map looks each key up on insertion; rebuilding its vector
  // directly keeps sorting a large object n log n.
  auto& members = value.get_ref<Json::object_t&>();
  std::vector<std::pair<std::string, Json>> items;
  items.reserve(members.size());
  // The stored pairs have const keys, which sorting could not reassign, so keys are copied into
  // plain pairs while the values are moved.
  for (auto& [key, member] : members) items.emplace_back(key, std::move(member));
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  auto& storage = static_cast<Json::object_t::Container&>(members);
  storage.clear();
  for (auto& [key, member] : items) {
    sortInPlace(member);
    storage.emplace_back(std::move(key), std::move(member));
  }
}

// The same value with every object's members in key order (std::map's,
// which is byte-wise like sortInPlace's), built without lookups.
Json orderedFrom(nlohmann::json&& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      Json object = Json::object();
      auto& storage = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
      auto& members = value.get_ref<nlohmann::json::object_t&>();
      storage.reserve(members.size());
      for (auto& [key, member] : members) storage.emplace_back(key, orderedFrom(std::move(member)));
      return object;
    }
    case nlohmann::json::value_t::array: {
      Json array = Json::array();
      auto& elements = value.get_ref<nlohmann::json::array_t&>();
      array.get_ref<Json::array_t&>().reserve(elements.size());
      for (auto& element : elements) array.push_back(orderedFrom(std::move(element)));
      return array;
    }
    case nlohmann::json::value_t::string:
      return Json(std::move(value.get_ref<std::string&>()));
    case nlohmann::json::value_t::boolean:
      return Json(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return Json(value.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return Json(value.get<uint64_t>());
    case nlohmann::json::value_t::number_float:
      return Json(value.get<double>());
    default:
      return Json();  // null; the parser gives no other kind
  }
}

template <typename Number>
int64_t clampedInteger(Number value) {
  constexpr auto kMax = std::numeric_limits<int64_t>::max();
  constexpr auto kMin = std::numeric_limits<int64_t>::min();
  if constexpr (std::is_floating_point_v<Number>) {
    // NaN and the range are dealt with first because casting a double that int64_t cannot hold is
    // undefined.
    if (std::isnan(value)) return 0;
    // 2^63 is exact as a double; anything at or above it does not fit.
    if (value >= 9223372036854775808.0) return kMax;
    if (value <= -9223372036854775808.0) return kMin;
    return static_cast<int64_t>(value);
  } else {
    // Only unsigned values come here, so there is no lower bound to check: 2^63 becomes 2^63 - 1.
    return value > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(value);
  }
}

// from_chars takes no sign for an unsigned type, so one sign is removed by hand; "+-5" still fails
// and gives 0.
int64_t integerOfText(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // A number too large for uint64_t still has all its digits consumed, so it passes this test and
  // is clamped below, while "12x" and "1.5" give 0. A lone sign leaves empty text, where both
  // pointers agree, hence the separate test.
  if (text.empty() || end != text.data() + text.size()) return 0;
  // The negative side reaches one further than the positive side.
  const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  if (error == std::errc::result_out_of_range || magnitude > limit) magnitude = limit;
  // Negating while unsigned avoids signed overflow at the lowest value: 0 - 2^63 wraps to 2^63,
  // which converts to the int64_t minimum.
  return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

}  // namespace

bool nestsTooDeeply(std::string_view text) {
  return nestingDepth(text) > kMaxJSONDepth;
}

Json parseJSON(std::string_view text) {
  if (nestsTooDeeply(text)) {
    throw Json::parse_error::create(
        113, 0, "exceeded max depth of " + std::to_string(kMaxJSONDepth), nullptr);
  }
  // Parsed into the key-sorted map, then moved into the ordered form: the
  // ordered map looks each key up on insertion, which would make decoding an
  // object with many members quadratic.
  return orderedFrom(nlohmann::json::parse(text));
}

std::optional<Json> tryParseJSON(std::string_view text) {
  try {
    // The depth refusal is a parse_error too, so it also ends as nullopt.
    return parseJSON(text);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

Json sortedKeys(Json value) {
  sortInPlace(value);
  return value;
}

int64_t int64Of(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      return value.get<int64_t>();
    case Json::value_t::number_unsigned:
      return clampedInteger(value.get<uint64_t>());
    case Json::value_t::number_float:
      return clampedInteger(value.get<double>());
    case Json::value_t::string:
      return integerOfText(value.get_ref<const std::string&>());
    default:
      return 0;
  }
}

const Json& member(const Json& object, std::string_view key) {
  // Static so that the returned reference outlives the call; a found member's reference lasts only
  // as long as `object` keeps it.
  static const Json kNull;
  if (!object.is_object()) return kNull;
  auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

}  // namespace gantrix
