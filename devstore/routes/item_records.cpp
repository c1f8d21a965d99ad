/*
 * Checks item write bodies against a table of member rules, and builds, finds and places
 * definitions in the item list. A body goes through the check first, because building a definition
 * relies on its required members being there and on unknown ones having been refused. Searches
 * walk the list from the front and do not depend on its order; only the insert position does.
 * Nothing is kept here between calls, and found items are pointers into the caller's list.
 */
#include "routes/item_records.h"

#include <array>
#include <string_view>

#include "routes/checks.h"

namespace devstore {
namespace {

constexpr std::array<std::string_view, 10> kPlatformTypes = {
    "melee",      "ranged",   "armor",     "jewelry", "shield",
    "consumable", "material", "blueprint", "food",    "drink"};
constexpr std::array<std::string_view, 4> kSteamTypes = {"item", "bundle", "generator",
                                                         "playtimegenerator"};

template <size_t N>
bool oneOf(const Json& value, const std::array<std::string_view, N>& names) {
  if (!value.is_string()) return false;
  for (std::string_view name : names)
    if (value.get_ref<const std::string&>() == name) return true;
  return false;
}

bool isPlatformType(const Json& value) {
  return oneOf(value, kPlatformTypes);
}
bool isSteamType(const Json& value) {
  return oneOf(value, kSteamTypes);
}
bool isObject(const Json& value) {
  return value.is_object();
}
bool isBoolean(const Json& value) {
  return value.is_boolean();
}
bool isCount(const Json& value) {
  // Unsigned values are accepted before the signed conversion, since one above the int64_t range
  // could turn negative there.
  return value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0);
}
bool isPlatformTypeList(const Json& value) {
  if (!value.is_array()) return false;
  for (const Json& element : value)
    if (!isPlatformType(element)) return false;
  return true;
}

struct MemberRule {
  std::string_view key;
  bool (*check)(const Json&);
  std::string_view want;
};

// One row per member a client may write; a member without a row is refused on create and edit
// alike. The third text completes "<key> must be ...", and the type lists spelled out in it must
// be kept in step with the arrays above.
constexpr MemberRule kRules[] = {
    {"itemdef_id", isPositive, "a positive integer"},
    {"name", isFilledText, "a non-empty text"},
    {"platform_type", isPlatformType,
     "one of melee, ranged, armor, jewelry, shield, consumable, material, blueprint, food, drink"},
    {"steam_type", isSteamType, "one of item, bundle, generator, playtimegenerator"},
    {"base_stats", isObject, "a JSON object"},
    {"stackable", isBoolean, "true or false"},
    {"unique", isBoolean, "true or false"},
    {"socketable", isBoolean, "true or false"},
    {"socket_count", isCount, "a whole number, 0 or more"},
    {"socket_accepts", isPlatformTypeList, "a list of platform types"},
    {"tradable", isBoolean, "true or false"},
};

const MemberRule* ruleFor(std::string_view key) {
  for (const MemberRule& rule : kRules)
    if (rule.key == key) return &rule;
  return nullptr;
}

}  // namespace

std::string itemWriteProblem(const Json& body, bool creating) {
  if (!body.is_object()) return "the body must be a JSON object";
  for (std::string_view required : {"itemdef_id", "name", "platform_type"}) {
    // An edit needs only itemdef_id, to find its item; the other two are demanded just for a new
    // definition.
    if (!body.contains(required) && (creating || required == "itemdef_id"))
      return std::string(required) + " is required";
  }
  for (const auto& [key, value] : body.items()) {
    const MemberRule* rule = ruleFor(key);
    if (!rule) return "unknown member " + key;
    // Tested before the value is looked at, so an edit that repeats the current value is refused
    // too.
    if (key == "unique" && !creating) return "unique is set when an item is created and stays";
    if (!rule->check(value)) return key + " must be " + std::string(rule->want);
  }
  return "";
}

// The body must have passed itemWriteProblem with creating set: reading a missing member of a
// const object is undefined.
Json newItem(const Json& body) {
  Json item = {{"itemdef_id", body["itemdef_id"]},
               {"name", body["name"]},
               {"platform_type", body["platform_type"]},
               {"steam_type", "item"},
               {"base_stats", Json::object()},
               {"stackable", false},
               {"unique", false},
               {"socketable", false},
               {"socket_count", 0},
               {"socket_accepts", Json::array()},
               {"tradable", false},
               {"icon_url", ""},
               {"minted", 0},
               {"in_the_wild", 0}};
  // Copied last so that sent members win over the defaults. Everything in the body is taken, so it
  // is the earlier refusal of unknown members that keeps a client from setting minted or
  // in_the_wild.
  for (const auto& [key, value] : body.items()) item[key] = value;
  return item;
}

const Json* findItem(const Json& items, const Json& itemdefID) {
  for (const Json& item : items)
    if (item.value("itemdef_id", Json()) == itemdefID) return &item;
  return nullptr;
}

Json* findItem(Json& items, const Json& itemdefID) {
  // Shares the const search; the cast only gives back the write access the caller's list already
  // had.
  return const_cast<Json*>(findItem(static_cast<const Json&>(items), itemdefID));
}

// Stops at the first id that is not smaller: with 2, 5 and 9 stored, 7 gives position 2. An id
// above them all gives the list's size, which appends.
size_t itemInsertPosition(const Json& items, const Json& itemdefID) {
  size_t position = 0;
  while (position < items.size() && items[position].value("itemdef_id", Json()) < itemdefID)
    ++position;
  return position;
}

}  // namespace devstore
