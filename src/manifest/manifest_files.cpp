#include "manifest/manifest_files.h"

#include <utility>

#include <fmt/format.h>

#include "core/error.h"
#include "manifest/manifest_yaml.h"
#include "manifest/parsers.h"
#include "manifest/yaml_error.h"
#include "manifest/yaml_reader.h"
#include "manifest/yaml_writer.h"
#include "sys/file_replace.h"
#include "sys/file_text.h"

namespace gantrix {
namespace {

// The text of the file at `path` as a YAML tree; a reader failure becomes the
// error that `error` makes.
YAMLValue parseTree(const std::string& text, const std::string& path, Error (*error)(std::string)) {
  try {
    return readYAML(text, path);
  } catch (const Error& failure) {
    throw error(std::string("failed to parse YAML: ") + failure.what());
  }
}

// The tree as a Config, failing as parseTree does.
Config configOf(const YAMLValue& tree, Error (*error)(std::string)) {
  try {
    return configFromYAML(tree);
  } catch (const Error& failure) {
    throw error(std::string("failed to parse YAML: ") + failure.what());
  }
}

Config parseConfig(const std::string& text, const std::string& path, Error (*error)(std::string)) {
  return configOf(parseTree(text, path, error), error);
}

}  // namespace

ParsedConfig parseYAML(const std::string& path, std::ostream& warnings) {
  std::string text;
  try {
    text = readFileText(path);
  } catch (const Error& error) {
    throw usageError(fmt::format("failed to read {}: {}", path, error.what()));
  }
  YAMLValue tree = parseTree(text, path, usageError);
  // The asset moves from the document into the config rather than being
  // copied there, so a list of many files is never held twice: it stands
  // aside while the top level is typed (which only takes it over) and goes
  // back for the warnings, which look at its keys.
  YAMLValue asset;
  YAMLValue* assetInTree = tree.kind == YAMLKind::Mapping ? tree.find("asset") : nullptr;
  if (assetInTree != nullptr) std::swap(asset, *assetInTree);
  Config config = configOf(tree, usageError);
  if (assetInTree != nullptr) std::swap(asset, *assetInTree);
  // A misspelt key would otherwise be dropped without a word.
  warnUnknownKeys(tree, path, warnings);
  warnLossyTexts(tree, path, warnings);
  if (assetInTree != nullptr) config.asset = std::move(*assetInTree);
  tree = {};
  if (config.spec != "build" && config.spec != "addfiles")
    throw usageError(fmt::format("invalid spec: {} (expected 'build' or 'addfiles')", config.spec));
  return getParser(config.spec, config.version).parseAsset(config.asset, warnings);
}

Config readYAMLFile(const std::string& path) {
  std::string text;
  try {
    text = readFileText(path);
  } catch (const Error& error) {
    throw plainError(std::string("failed to read file: ") + error.what());
  }
  return parseConfig(text, path, plainError);
}

void writeYAMLFile(const std::string& path, const Config& config) {
  std::string text;
  try {
    text = writeYAML(toYAML(config));
  } catch (const Error& error) {
    throw plainError(std::string("failed to marshal YAML: ") + error.what());
  }
  try {
    replaceFileText(path, text);
  } catch (const Error& error) {
    throw plainError(std::string("failed to write file: ") + error.what());
  }
}

}  // namespace gantrix
