/*
 * Turns the text of a progress file into the JSON body of a request. The YAML tree is first read
 * into a document of optional sections, then walked again for unknown keys, which only cause
 * warnings. The body is built from the sections that are present. The difference between an absent
 * section and an empty list is kept all the way through, because it decides whether the section is
 * sent.
 */
#include "game/progress_file.h"

#include <algorithm>
#include <ostream>

#include <fmt/format.h>

#include "core/error.h"
#include "manifest/manifest_yaml.h"
#include "manifest/yaml_error.h"
#include "manifest/yaml_reader.h"

namespace gantrix {
namespace {

// Never returns, so callers use it as a guard and go on as if the value had the right kind.
[[noreturn]] void wrongShape(const YAMLValue& value, std::string_view expected) {
  throw yamlError(value.line, fmt::format("expected {}, found {}", expected, kindName(value.kind)));
}

// A scalar's text as written; null gives the empty text.
std::string scalarText(const YAMLValue& value) {
  if (value.isNull()) return "";
  if (!value.isScalar()) wrongShape(value, "text");
  return value.text;
}

// A key that is absent or null counts as absent; any list, even an empty
// one, as present.
template <typename T, typename Read>
std::optional<std::vector<T>> listOf(const YAMLValue* value, Read read) {
  if (!value || value->isNull()) return std::nullopt;
  if (value->kind != YAMLKind::Sequence) wrongShape(*value, "a list");
  std::vector<T> list;
  for (const YAMLValue& item : value->items) list.push_back(read(item));
  // An empty list still comes back as a value: "stats: []" gives an empty vector, while "stats:"
  // alone gives nullopt above.
  return list;
}

// A missing key and a null one both give the empty text, so later code cannot tell them apart.
std::string memberText(const YAMLValue& map, std::string_view key) {
  const YAMLValue* member = map.find(key);
  return member ? scalarText(*member) : "";
}

ProgressDef defOf(const YAMLValue& value) {
  ProgressDef def;
  // A null list item becomes an empty definition, not an error; it ends up in the body as
  // {"writers": null}.
  if (value.isNull()) return def;
  if (value.kind != YAMLKind::Mapping) wrongShape(value, "a definition");
  def.slug = memberText(value, "slug");
  def.name = memberText(value, "name");
  def.op = memberText(value, "op");
  def.writers = listOf<std::string>(value.find("writers"), scalarText);
  return def;
}

ProgressFileDoc docOf(const YAMLValue& root) {
  ProgressFileDoc doc;
  // A null root gives a document with an empty spec, which checkedProgressBody then refuses.
  if (root.isNull()) return doc;
  if (root.kind != YAMLKind::Mapping) wrongShape(root, "a mapping");
  doc.spec = memberText(root, "spec");
  doc.achievements = listOf<ProgressDef>(root.find("achievements"), defOf);
  doc.stats = listOf<ProgressDef>(root.find("stats"), defOf);
  doc.funnels = listOf<ProgressDef>(root.find("funnels"), defOf);
  doc.presenceWriters = listOf<std::string>(root.find("presence_writers"), scalarText);
  return doc;
}

// Must list what docOf reads: a key handled there but missing here would work and still be warned
// about.
const std::vector<std::string> kFileKeys = {"spec", "achievements", "stats", "funnels",
                                            "presence_writers"};
// The counterpart for defOf, with the same need to stay in step.
const std::vector<std::string> kDefinitionKeys = {"slug", "name", "op", "writers"};

void findUnknown(const YAMLValue& map, const std::vector<std::string>& known, UnknownKeys& found) {
  // Null definitions pass defOf and have no members to look at, so they are skipped here.
  if (map.kind != YAMLKind::Mapping) return;
  for (const YAMLMember& member : map.members) {
    const YAMLValue& key = member.key;
    if (key.kind != YAMLKind::String) continue;
    if (std::find(known.begin(), known.end(), key.text) == known.end())
      found.push_back({key.line, key.text, known});
  }
}

// The keys that neither the file nor a definition has, in document order.
UnknownKeys unknownKeys(const YAMLValue& root) {
  UnknownKeys found;
  if (root.kind != YAMLKind::Mapping) return found;
  for (const YAMLMember& member : root.members) {
    const YAMLValue& key = member.key;
    // "version" is accepted without a warning although docOf does not read it. Keys that are not
    // strings are passed over as well.
    if (key.kind != YAMLKind::String || key.text == "version") continue;
    if (std::find(kFileKeys.begin(), kFileKeys.end(), key.text) == kFileKeys.end()) {
      found.push_back({key.line, key.text, kFileKeys});
      // An unknown section gets one warning for its own key; its contents are not searched.
      continue;
    }
    // Only these three sections hold mappings with keys to check; the items of presence_writers
    // are plain text.
    bool definitions = key.text == "achievements" || key.text == "stats" || key.text == "funnels";
    if (definitions && member.value.kind == YAMLKind::Sequence)
      for (const YAMLValue& def : member.value.items) findUnknown(def, kDefinitionKeys, found);
  }
  return found;
}

Json defsJSON(const std::vector<ProgressDef>& defs) {
  // Starts as an array, so an empty section is written as [] and not as null.
  Json list = Json::array();
  for (const ProgressDef& def : defs) list.push_back(progressDefJSON(def));
  return list;
}

}  // namespace

ProgressFileDoc parseProgressFile(std::string_view text, const std::string& file,
                                  std::ostream* warnings) {
  try {
    YAMLValue root = readYAML(text);
    // Runs before the warnings, so a file with a wrong shape gives its error alone, without
    // warnings about unknown keys.
    ProgressFileDoc doc = docOf(root);
    if (warnings != nullptr) {
      for (const UnknownKey& unknown : unknownKeys(root)) warnUnknownKey(unknown, file, *warnings);
      warnings->flush();
    }
    return doc;
  } catch (const Error& error) {
    // Errors of the YAML reader and of the shape checks leave here as usage errors under one
    // prefix.
    throw usageError(fmt::format("progress file: {}", error.what()));
  }
}

// Empty texts are left out, but "writers" is always written: null when absent, [] when given as an
// empty list. A definition with only the slug "wins" gives {"slug": "wins", "writers": null}.
Json progressDefJSON(const ProgressDef& def) {
  Json object = Json::object();
  if (!def.slug.empty()) object["slug"] = def.slug;
  if (!def.name.empty()) object["name"] = def.name;
  if (!def.op.empty()) object["op"] = def.op;
  object["writers"] = def.writers ? Json(*def.writers) : Json(nullptr);
  return object;
}

Json progressBody(const ProgressFileDoc& doc) {
  // Inserted in sorted key order, as the encoder writes a map.
  Json body = Json::object();
  // Tests whether the section is present, not whether it has items, so an empty list is sent as []
  // and an absent section is left out.
  if (doc.achievements) body["achievements"] = defsJSON(*doc.achievements);
  if (doc.funnels) body["funnels"] = defsJSON(*doc.funnels);
  if (doc.presenceWriters) body["presence_writers"] = *doc.presenceWriters;
  if (doc.stats) body["stats"] = defsJSON(*doc.stats);
  return body;
}

Json checkedProgressBody(const ProgressFileDoc& doc) {
  // The match is exact, so a missing spec or "Progress" is refused, and this is reported before
  // any missing section.
  if (doc.spec != "progress") throw usageError("spec must be progress");
  Json body = progressBody(doc);
  // One empty section is enough to pass: "stats: []" gives {"stats": []}, which is not an empty
  // object.
  if (body.empty())
    throw usageError("the file has no achievements, stats, funnels, or presence_writers section");
  return body;
}

}  // namespace gantrix
