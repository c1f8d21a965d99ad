// A YAML value as the manifests hold it before they are typed: a scalar that
// the YAML 1.2 core rules resolved, a list or a mapping, with the line it
// stood on. Mappings keep their members in document order.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gantrix {

enum class YamlKind { Null, Bool, Int, Float, String, Sequence, Mapping };

struct YamlValue {
  YamlKind kind = YamlKind::Null;
  // A scalar's text as the document wrote it, quotes and escapes resolved:
  // "1.0" for an unquoted 1.0 that resolved as a float. A text field of a
  // record takes this; the writer gives non-texts their canonical form.
  std::string text;
  std::vector<YamlValue> items;                          // Sequence
  std::vector<std::pair<YamlValue, YamlValue>> members;  // Mapping
  int line = 0;  // 1-based line in the text it was read from; 0 when built

  static YamlValue null() { return {}; }
  static YamlValue string(std::string text);
  static YamlValue sequence() { return {.kind = YamlKind::Sequence}; }
  static YamlValue mapping() { return {.kind = YamlKind::Mapping}; }

  bool isNull() const { return kind == YamlKind::Null; }
  bool isScalar() const;

  // Appends a member with a text key.
  void add(std::string key, YamlValue value);
  // The member with this text key, or nothing.
  const YamlValue* find(std::string_view key) const;

  // Values compare by kind, text and contents; lines are ignored.
  bool operator==(const YamlValue& other) const;
};

// How a value is named in messages: "a mapping", "a list", "a scalar".
std::string_view kindName(YamlKind kind);

}  // namespace gantrix
