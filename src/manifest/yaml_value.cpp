#include "manifest/yaml_value.h"

namespace gantrix {

YamlValue YamlValue::string(std::string text) {
  return {.kind = YamlKind::String, .text = std::move(text)};
}

bool YamlValue::isScalar() const {
  return kind != YamlKind::Sequence && kind != YamlKind::Mapping;
}

void YamlValue::add(std::string key, YamlValue value) {
  members.emplace_back(string(std::move(key)), std::move(value));
}

const YamlValue* YamlValue::find(std::string_view key) const {
  for (const auto& [name, value] : members)
    if (name.kind == YamlKind::String && name.text == key) return &value;
  return nullptr;
}

bool YamlValue::operator==(const YamlValue& other) const {
  return kind == other.kind && text == other.text && items == other.items &&
         members == other.members;
}

std::string_view kindName(YamlKind kind) {
  switch (kind) {
    case YamlKind::Sequence:
      return "a list";
    case YamlKind::Mapping:
      return "a mapping";
    case YamlKind::Null:
      return "null";
    default:
      return "a scalar";
  }
}

}  // namespace gantrix
