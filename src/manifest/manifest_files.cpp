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

// The text of the file at `path` as a Config; a reader failure becomes the
// error that `error` makes.
Config parseConfig(const std::string& text, const std::string& path, Error (*error)(std::string)) {
  try {
    return configFromYAML(readYAML(text, path));
  } catch (const YAMLError& failure) {
    throw error(std::string("failed to parse YAML: ") + failure.what());
  }
}

}  // namespace

ParsedConfig parseYAML(const std::string& path, std::ostream& warnings) {
  std::string text;
  try {
    text = readFileText(path);
  } catch (const FileError& error) {
    throw usageError(fmt::format("failed to read {}: {}", path, error.what()));
  }
  Config config = parseConfig(text, path, usageError);
  if (config.spec != "build" && config.spec != "addfiles")
    throw usageError(fmt::format("invalid spec: {} (expected 'build' or 'addfiles')", config.spec));
  return getParser(config.spec, config.version).parseAsset(config.asset, warnings);
}

Config readYAMLFile(const std::string& path) {
  std::string text;
  try {
    text = readFileText(path);
  } catch (const FileError& error) {
    throw plainError(std::string("failed to read file: ") + error.what());
  }
  return parseConfig(text, path, plainError);
}

void writeYAMLFile(const std::string& path, const Config& config) {
  std::string text;
  try {
    text = writeYAML(toYAML(config));
  } catch (const YAMLError& error) {
    throw plainError(std::string("failed to marshal YAML: ") + error.what());
  }
  try {
    writeFileText(path, text);
  } catch (const FileError& error) {
    throw plainError(std::string("failed to write file: ") + error.what());
  }
}

}  // namespace gantrix
