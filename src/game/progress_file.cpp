#include "game/progress_file.h"

#include <yaml-cpp/yaml.h>

#include <fmt/format.h>

#include "app/error.h"

namespace gantrix {
namespace {

// A document whose shape is wrong, with the line it was found on.
class ShapeError : public std::runtime_error {
 public:
  ShapeError(const YAML::Node& node, std::string_view what)
      : std::runtime_error(
            fmt::format("line {}: {}", node.Mark().is_null() ? 0 : node.Mark().line + 1, what)) {}
};

std::string_view kindName(const YAML::Node& node) {
  return node.IsMap() ? "a mapping" : node.IsSequence() ? "a list" : "a scalar";
}

std::string textOf(const YAML::Node& node) {
  if (!node || node.IsNull()) return "";
  if (!node.IsScalar())
    throw ShapeError(node, fmt::format("expected text, found {}", kindName(node)));
  return node.Scalar();
}

template <typename T, typename Read>
std::optional<std::vector<T>> listOf(const YAML::Node& node, Read read) {
  if (!node || node.IsNull()) return std::nullopt;
  if (!node.IsSequence())
    throw ShapeError(node, fmt::format("expected a list, found {}", kindName(node)));
  std::vector<T> list;
  for (const YAML::Node& element : node) list.push_back(read(element));
  return list;
}

// Keys looked up without yaml-cpp's operator[], which would add them.
YAML::Node memberOf(const YAML::Node& map, std::string_view key) {
  for (const auto& entry : map)
    if (entry.first.IsScalar() && entry.first.Scalar() == key) return entry.second;
  return YAML::Node(YAML::NodeType::Undefined);
}

progressDef defOf(const YAML::Node& node) {
  progressDef def;
  if (!node || node.IsNull()) return def;
  if (!node.IsMap())
    throw ShapeError(node, fmt::format("expected a definition, found {}", kindName(node)));
  def.slug = textOf(memberOf(node, "slug"));
  def.name = textOf(memberOf(node, "name"));
  def.op = textOf(memberOf(node, "op"));
  def.writers = listOf<std::string>(memberOf(node, "writers"), textOf);
  return def;
}

progressFileDoc docOf(const YAML::Node& root) {
  progressFileDoc doc;
  if (!root || root.IsNull()) return doc;
  if (!root.IsMap())
    throw ShapeError(root, fmt::format("expected a mapping, found {}", kindName(root)));
  doc.spec = textOf(memberOf(root, "spec"));
  doc.achievements = listOf<progressDef>(memberOf(root, "achievements"), defOf);
  doc.stats = listOf<progressDef>(memberOf(root, "stats"), defOf);
  doc.funnels = listOf<progressDef>(memberOf(root, "funnels"), defOf);
  doc.presenceWriters = listOf<std::string>(memberOf(root, "presence_writers"), textOf);
  return doc;
}

Json defsJson(const std::vector<progressDef>& defs) {
  Json list = Json::array();
  for (const progressDef& def : defs) list.push_back(progressDefJson(def));
  return list;
}

}  // namespace

progressFileDoc parseProgressFile(std::string_view text) {
  try {
    return docOf(YAML::Load(std::string(text)));
  } catch (const YAML::Exception& error) {
    if (error.mark.is_null()) throw usageError(fmt::format("progress file: {}", error.msg));
    throw usageError(fmt::format("progress file: line {}, column {}: {}", error.mark.line + 1,
                                 error.mark.column + 1, error.msg));
  } catch (const ShapeError& error) {
    throw usageError(fmt::format("progress file: {}", error.what()));
  }
}

Json progressDefJson(const progressDef& def) {
  Json object = Json::object();
  if (!def.slug.empty()) object["slug"] = def.slug;
  if (!def.name.empty()) object["name"] = def.name;
  if (!def.op.empty()) object["op"] = def.op;
  object["writers"] = def.writers ? Json(*def.writers) : Json(nullptr);
  return object;
}

Json progressBody(const progressFileDoc& doc) {
  // Inserted in sorted key order, as the encoder writes a map.
  Json body = Json::object();
  if (doc.achievements) body["achievements"] = defsJson(*doc.achievements);
  if (doc.funnels) body["funnels"] = defsJson(*doc.funnels);
  if (doc.presenceWriters) body["presence_writers"] = *doc.presenceWriters;
  if (doc.stats) body["stats"] = defsJson(*doc.stats);
  return body;
}

Json checkedProgressBody(const progressFileDoc& doc) {
  if (doc.spec != "progress") throw usageError("spec must be progress");
  Json body = progressBody(doc);
  if (body.empty())
    throw usageError("the file has no achievements, stats, funnels, or presence_writers section");
  return body;
}

}  // namespace gantrix
