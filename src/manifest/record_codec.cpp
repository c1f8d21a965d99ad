#include "manifest/record_codec.h"

#include "manifest/yaml_scalar.h"

namespace gantrix {

void wrongKind(const YAMLValue& value, std::string_view expected) {
  throw yamlError(value.line, "expected " + std::string(expected) + ", found " +
                                  std::string(kindName(value.kind)));
}

std::string readText(const YAMLValue& value) {
  if (!value.isScalar()) wrongKind(value, "text");
  return value.isNull() ? std::string() : value.text;
}

void noteLossyText(const std::string& key, const YAMLValue& value, Findings& found) {
  if (value.kind != YAMLKind::Int && value.kind != YAMLKind::Float) return;
  std::string read = canonicalScalar(value.kind, value.text);
  if (read != value.text)
    found.lossyTexts.push_back({value.line, key, value.text, std::move(read)});
}

}  // namespace gantrix
