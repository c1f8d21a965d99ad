// A YAML value as the manifests hold it before they are typed: a scalar that
// the YAML 1.2 core rules resolved, a list or a mapping, with the line it
// stood on. Mappings keep their members in document order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gantrix {

enum class YAMLKind { Null, Bool, Int, Float, String, Sequence, Mapping };

// A mapping's key and value. Its own type rather than a std::pair: a pair may
// not name a type that is still being defined, and a mapping holds values.
struct YAMLMember;

struct YAMLValue {
  YAMLKind kind = YAMLKind::Null;
  // A scalar's text as the document wrote it, quotes and escapes resolved:
  // "1.0" for an unquoted 1.0 that resolved as a float. A text field of a
  // record takes this; the writer gives non-texts their canonical form.
  std::string text;
  std::vector<YAMLValue> items;     // Sequence
  std::vector<YAMLMember> members;  // Mapping
  int line = 0;                     // 1-based line in the text it was read from; 0 when built

  static YAMLValue null();
  static YAMLValue string(std::string text);
  static YAMLValue sequence();
  static YAMLValue mapping();

  bool isNull() const { return kind == YAMLKind::Null; }
  bool isScalar() const;

  // Appends a member with a text key.
  void add(std::string key, YAMLValue value);
  // The member with this text key, or nothing.
  const YAMLValue* find(std::string_view key) const;
  YAMLValue* find(std::string_view key);

  // Values compare by kind, text and contents; lines are ignored.
  bool operator==(const YAMLValue& other) const;
};

struct YAMLMember {
  YAMLValue key;
  YAMLValue value;

  bool operator==(const YAMLMember& other) const = default;
};

inline YAMLValue YAMLValue::null() {
  return {};
}
inline YAMLValue YAMLValue::sequence() {
  return {.kind = YAMLKind::Sequence};
}
inline YAMLValue YAMLValue::mapping() {
  return {.kind = YAMLKind::Mapping};
}

// How a value is named in messages: "a mapping", "a list", "a scalar".
std::string_view kindName(YAMLKind kind);

}  // namespace gantrix
