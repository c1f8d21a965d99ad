#include "manifest/parsers.h"

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include <fmt/format.h>

#include "core/error.h"
#include "manifest/asset_text.h"
#include "manifest/asset_validation.h"
#include "manifest/yaml_error.h"

namespace gantrix {
namespace {

using VersionTable = std::map<std::string, std::unique_ptr<VersionParser>, std::less<>>;
using ParserRegistry = std::map<std::string, VersionTable, std::less<>>;

// Registering a manifest kind and version again replaces its parser.
void registerParser(ParserRegistry& registry, std::string spec, std::string version,
                    std::unique_ptr<VersionParser> parser) {
  registry[std::move(spec)][std::move(version)] = std::move(parser);
}

const ParserRegistry& parserRegistry() {
  static const ParserRegistry registry = [] {
    ParserRegistry table;
    registerParser(table, "build", "v1", std::make_unique<BuildV1Parser>());
    registerParser(table, "addfiles", "v1", std::make_unique<AddFilesV1Parser>());
    return table;
  }();
  return registry;
}

// The asset as the record of its spec: first written by our writer, then read.
template <class Record>
Record typedAsset(const YamlValue& asset, std::string_view what,
                  Record (AssetText::*read)() const) {
  std::optional<AssetText> text;
  try {
    text.emplace(asset);
  } catch (const YamlError& error) {
    throw plainError(std::string("failed to marshal asset: ") + error.what());
  }
  try {
    return ((*text).*read)();
  } catch (const YamlError& error) {
    throw plainError(fmt::format("failed to parse {} asset: {}", what, error.what()));
  }
}

void requireField(const std::string& value, std::string_view message) {
  if (value.empty()) throw usageError(std::string(message));
}

// The older key: announced on every run that uses it, and filling an empty type.
template <class Asset>
void applyAssetType(Asset& asset, std::ostream& warnings) {
  if (asset.AssetType.empty()) return;
  warnings << "Warning: asset.asset_type is deprecated; use asset.type.\n" << std::flush;
  if (asset.Type.empty()) asset.Type = asset.AssetType;
}

}  // namespace

ParsedConfig BuildV1Parser::ParseAsset(const YamlValue& asset, std::ostream& warnings) const {
  ParsedConfig result{.Version = "v1", .Spec = "build"};
  BuildAsset build = typedAsset(asset, "build", &AssetText::buildAsset);
  requireField(build.Title, "missing required field: asset.title");
  applyAssetType(build, warnings);
  requireField(build.Type, "missing required field: asset.type");
  requireField(build.Description, "missing required field: asset.description");
  requireField(build.Version, "missing required field: asset.version");
  validateBuildAsset(build);
  result.BuildAsset = std::move(build);
  return result;
}

ParsedConfig AddFilesV1Parser::ParseAsset(const YamlValue& asset, std::ostream& warnings) const {
  ParsedConfig result{.Version = "v1", .Spec = "addfiles"};
  FilesAsset files = typedAsset(asset, "files", &AssetText::filesAsset);
  applyAssetType(files, warnings);
  requireField(files.Type, "missing required field: asset.type");
  requireField(files.Version, "missing required field: asset.version");
  requireField(files.Channel, "missing required field: asset.channel");
  requireField(files.OS, "missing required field: asset.os");
  requireField(files.Arch, "missing required field: asset.arch");
  if (files.Files.empty())
    throw usageError("missing required field: asset.files (must have at least one file)");
  validateFilesAsset(files);
  result.FilesAsset = std::move(files);
  return result;
}

const VersionParser& GetParser(std::string_view spec, std::string_view version) {
  const ParserRegistry& registry = parserRegistry();
  auto versions = registry.find(spec);
  if (versions == registry.end()) throw usageError(fmt::format("unsupported spec: {}", spec));
  auto parser = versions->second.find(version);
  if (parser != versions->second.end()) return *parser->second;
  if (versions->second.empty())
    throw usageError(
        fmt::format("unsupported version: {} for spec '{}' (no versions registered for this spec)",
                    version, spec));
  std::string known;
  for (const auto& [name, unused] : versions->second) known += (known.empty() ? "" : ", ") + name;
  throw usageError(fmt::format("unsupported version: {} for spec '{}' (supported versions: {})",
                               version, spec, known));
}

}  // namespace gantrix
