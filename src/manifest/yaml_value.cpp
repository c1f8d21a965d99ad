/*
 * Builds, searches and compares value trees whose mappings are plain vectors of members, so a
 * lookup is a linear scan and the order of members counts in a comparison.
 */
#include "manifest/yaml_value.h"

#include <utility>

namespace gantrix {

YAMLValue YAMLValue::string(std::string text) {
  return {.kind = YAMLKind::String, .text = std::move(text)};
}

bool YAMLValue::isScalar() const {
  return kind != YAMLKind::Sequence && kind != YAMLKind::Mapping;
}

void YAMLValue::add(std::string key, YAMLValue value) {
  members.push_back({string(std::move(key)), std::move(value)});
}

const YAMLValue* YAMLValue::find(std::string_view key) const {
  // The first match wins, since add does not look for duplicates. A key that resolved as another
  // kind, such as an unquoted 1, is not found by "1".
  for (const auto& [name, value] : members)
    if (name.kind == YAMLKind::String && name.text == key) return &value;
  return nullptr;
}

YAMLValue* YAMLValue::find(std::string_view key) {
  return const_cast<YAMLValue*>(std::as_const(*this).find(key));
}

bool YAMLValue::operator==(const YAMLValue& other) const {
  // Scalars compare by spelling: floats "1.0" and "1.00" differ.
  return kind == other.kind && text == other.text && items == other.items &&
         members == other.members;
}

std::string_view kindName(YAMLKind kind) {
  switch (kind) {
    case YAMLKind::Sequence:
      return "a list";
    case YAMLKind::Mapping:
      return "a mapping";
    case YAMLKind::Null:
      return "null";
    default:
      return "a scalar";
  }
}

}  // namespace gantrix
