/*
 * Leaf helpers shared by the record codecs; readText maps null to an empty string, so a null title
 * reads like an absent one.
 */
#include "manifest/record_codec.h"

namespace gantrix {

void wrongKind(const YAMLValue& value, std::string_view expected) {
  throw yamlError(value.line, "expected " + std::string(expected) + ", found " +
                                  std::string(kindName(value.kind)));
}

std::string readText(const YAMLValue& value) {
  if (!value.isScalar()) wrongKind(value, "text");
  return value.isNull() ? std::string() : value.text;
}

}  // namespace gantrix
