#include "manifest/manifest_files.h"

#include <fmt/format.h>

#include "core/error.h"
#include "manifest/manifest_yaml.h"
#include "manifest/parsers.h"
#include "manifest/yaml_error.h"
#include "manifest/yaml_reader.h"
#include "manifest/yaml_writer.h"
#include "sys/file_text.h"

namespace gantrix {
namespace {

// The text as a Config; a reader failure becomes the error that `error` makes.
Config parseConfig(const std::string& text, Error (*error)(std::string)) {
  try {
    return configFromYAML(readYAML(text));
  } catch (const YamlError& failure) {
    throw error(std::string("failed to parse YAML: ") + failure.what());
  }
}

}  // namespace

ParsedConfig ParseYAML(const std::string& path, std::ostream& warnings) {
  std::string text;
  try {
    text = readFileText(path);
  } catch (const FileError& error) {
    throw usageError(fmt::format("failed to read {}: {}", path, error.what()));
  }
  Config config = parseConfig(text, usageError);
  if (config.Spec != "build" && config.Spec != "addfiles")
    throw usageError(fmt::format("invalid spec: {} (expected 'build' or 'addfiles')", config.Spec));
  return GetParser(config.Spec, config.Version).ParseAsset(config.Asset, warnings);
}

Config ReadYAMLFile(const std::string& path) {
  std::string text;
  try {
    text = readFileText(path);
  } catch (const FileError& error) {
    throw plainError(std::string("failed to read file: ") + error.what());
  }
  return parseConfig(text, plainError);
}

void WriteYAMLFile(const std::string& path, const Config& config) {
  std::string text;
  try {
    text = writeYAML(toYAML(config));
  } catch (const YamlError& error) {
    throw plainError(std::string("failed to marshal YAML: ") + error.what());
  }
  try {
    writeFileText(path, text);
  } catch (const FileError& error) {
    throw plainError(std::string("failed to write file: ") + error.what());
  }
}

}  // namespace gantrix
