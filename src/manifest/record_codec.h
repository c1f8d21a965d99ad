// Reading and writing a record by key from one table of its fields, so the
// two directions can never disagree on names or order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "manifest/yaml_error.h"
#include "manifest/yaml_value.h"

namespace gantrix {

// Whether an empty field is written (as "", [] or {}) or left out.
enum class Presence { Always, Optional };

// A key that no field of its record names, with the record's own keys to
// compare it with.
struct UnknownKey {
  int line = 0;
  std::string key;
  std::vector<std::string> known;
};
using UnknownKeys = std::vector<UnknownKey>;

// A plain scalar in a text field that resolved as a number whose canonical
// text, the one the record ends up with, differs from what was written:
// version 1.10 read as 1.1.
struct LossyText {
  int line = 0;
  std::string key;
  std::string written;
  std::string read;
};

// What a look over a record's YAML finds worth a warning.
struct Findings {
  UnknownKeys unknownKeys;
  std::vector<LossyText> lossyTexts;
};

// Records `value` in `found` when it is such a number.
void noteLossyText(const std::string& key, const YAMLValue& value, Findings& found);

// A type error: the value at this place is not what the record needs.
[[noreturn]] void wrongKind(const YAMLValue& value, std::string_view expected);

// A scalar's text ("" for null); throws for a list or a mapping.
std::string readText(const YAMLValue& value);

template <class R>
class RecordCodec {
 public:
  using Reader = std::function<void(const YAMLValue&, R&)>;
  using Writer = std::function<std::optional<YAMLValue>(const R&)>;

  // A field read and written by the given functions; a writer that gives
  // nothing leaves the key out.
  RecordCodec& field(std::string key, Reader read, Writer write) {
    fields_.push_back({std::move(key), std::move(read), std::move(write), {}});
    return *this;
  }

  RecordCodec& text(std::string key, std::string R::*member, Presence presence = Presence::Always) {
    return field(
               key,
               [member](const YAMLValue& value, R& record) { record.*member = readText(value); },
               [member, presence](const R& record) -> std::optional<YAMLValue> {
                 if (presence == Presence::Optional && (record.*member).empty())
                   return std::nullopt;
                 return YAMLValue::string(record.*member);
               })
        .nested(
            [key](const YAMLValue& value, Findings& found) { noteLossyText(key, value, found); });
  }

  RecordCodec& texts(std::string key, std::vector<std::string> R::*member, Presence presence) {
    return field(
               key,
               [member](const YAMLValue& value, R& record) {
                 record.*member = readList<std::string>(value, readText);
               },
               [member, presence](const R& record) -> std::optional<YAMLValue> {
                 return writeList(record.*member, presence, YAMLValue::string);
               })
        .nested([key](const YAMLValue& value, Findings& found) {
          if (value.kind != YAMLKind::Sequence) return;
          for (const YAMLValue& item : value.items) noteLossyText(key, item, found);
        });
  }

  template <class T>
  RecordCodec& record(std::string key, std::optional<T> R::*member, const RecordCodec<T>& codec) {
    return field(
               std::move(key),
               [member, &codec](const YAMLValue& value, R& record) {
                 if (value.isNull())
                   record.*member = std::nullopt;
                 else
                   record.*member = codec.read(value);
               },
               [member, &codec](const R& record) -> std::optional<YAMLValue> {
                 if (!(record.*member)) return std::nullopt;
                 return codec.write(*(record.*member));
               })
        .nested([&codec](const YAMLValue& value, Findings& found) { codec.inspect(value, found); });
  }

  template <class T>
  RecordCodec& records(std::string key, std::vector<T> R::*member, const RecordCodec<T>& codec,
                       Presence presence) {
    return field(
               std::move(key),
               [member, &codec](const YAMLValue& value, R& record) {
                 record.*member = readList<T>(
                     value, [&codec](const YAMLValue& item) { return codec.read(item); });
               },
               [member, presence, &codec](const R& record) -> std::optional<YAMLValue> {
                 return writeList(record.*member, presence,
                                  [&codec](const T& item) { return codec.write(item); });
               })
        .nested([&codec](const YAMLValue& value, Findings& found) {
          if (value.kind != YAMLKind::Sequence) return;
          for (const YAMLValue& item : value.items) codec.inspect(item, found);
        });
  }

  // Null reads as an empty record; keys the record does not name are skipped.
  R read(const YAMLValue& value) const {
    R record{};
    if (value.isNull()) return record;
    if (value.kind != YAMLKind::Mapping) wrongKind(value, "a mapping");
    for (const auto& [key, member] : value.members) {
      if (key.kind != YAMLKind::String) continue;
      for (const Field& field : fields_)
        if (field.key == key.text) field.read(member, record);
    }
    return record;
  }

  // The keys of `value` (and of the records nested in it) that no field
  // names, and the numbers in its text fields that lose their text, in
  // document order. Values of the wrong kind are left to read().
  void inspect(const YAMLValue& value, Findings& found) const {
    if (value.kind != YAMLKind::Mapping) return;
    for (const auto& [key, member] : value.members) {
      if (key.kind != YAMLKind::String) continue;
      const Field* field = fieldNamed(key.text);
      if (field == nullptr)
        found.unknownKeys.push_back({key.line, key.text, keys()});
      else if (field->checkNested)
        field->checkNested(member, found);
    }
  }

  YAMLValue write(const R& record) const {
    YAMLValue mapping = YAMLValue::mapping();
    for (const Field& field : fields_)
      if (std::optional<YAMLValue> value = field.write(record))
        mapping.add(field.key, std::move(*value));
    return mapping;
  }

 private:
  using NestedCheck = std::function<void(const YAMLValue&, Findings&)>;
  struct Field {
    std::string key;
    Reader read;
    Writer write;
    NestedCheck checkNested;  // what inspect() looks at in the field's value
  };

  RecordCodec& nested(NestedCheck check) {
    fields_.back().checkNested = std::move(check);
    return *this;
  }

  const Field* fieldNamed(const std::string& key) const {
    for (const Field& field : fields_)
      if (field.key == key) return &field;
    return nullptr;
  }

  std::vector<std::string> keys() const {
    std::vector<std::string> names;
    for (const Field& field : fields_) names.push_back(field.key);
    return names;
  }

  template <class T, class ReadItem>
  static std::vector<T> readList(const YAMLValue& value, ReadItem readItem) {
    std::vector<T> list;
    if (value.isNull()) return list;
    if (value.kind != YAMLKind::Sequence) wrongKind(value, "a list");
    list.reserve(value.items.size());
    for (const YAMLValue& item : value.items) list.push_back(readItem(item));
    return list;
  }

  template <class T, class WriteItem>
  static std::optional<YAMLValue> writeList(const std::vector<T>& list, Presence presence,
                                            WriteItem writeItem) {
    if (presence == Presence::Optional && list.empty()) return std::nullopt;
    YAMLValue sequence = YAMLValue::sequence();
    for (const T& item : list) sequence.items.push_back(writeItem(item));
    return sequence;
  }

  std::vector<Field> fields_;
};

}  // namespace gantrix
