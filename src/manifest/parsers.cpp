/*
 * Turns the generic asset of a manifest into a typed, checked record. getParser picks the parser
 * by spec and then version from a registry built once; the parser decodes the asset through
 * AssetText, folds the older asset_type into type, demands the required fields in a fixed order
 * and ends with the asset validation. Decoding failures surface as plain errors, missing fields as
 * usage errors.
 */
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
  // The lambda fills the table once, on the first call; the const static then lives on, so parsers
  // handed out by reference stay valid.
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
Record typedAsset(const YAMLValue& asset, std::string_view what,
                  Record (AssetText::*read)() const) {
  // The optional lets AssetText be built in one try and used in the next, so a failure to write
  // and a failure to read get different messages.
  std::optional<AssetText> text;
  try {
    text.emplace(asset);
  } catch (const Error& error) {
    throw plainError(std::string("failed to marshal asset: ") + error.what());
  }
  try {
    return ((*text).*read)();
  } catch (const Error& error) {
    throw plainError(fmt::format("failed to parse {} asset: {}", what, error.what()));
  }
}

void requireField(const std::string& value, std::string_view message) {
  if (value.empty()) throw usageError(std::string(message));
}

// The older key: announced on every run that uses it, and filling an empty type.
template <class Asset>
void applyAssetType(Asset& asset, std::ostream& warnings) {
  if (asset.assetType.empty()) return;
  warnings << "Warning: asset.asset_type is deprecated; use asset.type.\n" << std::flush;
  // With asset_type "game" and no type, type becomes "game"; if type is already "tool", "tool"
  // stays.
  if (asset.type.empty()) asset.type = asset.assetType;
}

}  // namespace

ParsedConfig BuildV1Parser::parseAsset(const YAMLValue& asset, std::ostream& warnings) const {
  ParsedConfig result{.version = "v1", .spec = "build"};
  BuildAsset build = typedAsset(asset, "build", &AssetText::buildAsset);
  // Checked before applyAssetType, so a build without a title fails before the deprecation warning
  // is printed.
  requireField(build.title, "missing required field: asset.title");
  // Has to run before type is required, or a manifest with only asset_type would be rejected.
  applyAssetType(build, warnings);
  requireField(build.type, "missing required field: asset.type");
  requireField(build.description, "missing required field: asset.description");
  requireField(build.version, "missing required field: asset.version");
  validateBuildAsset(build);
  result.buildAsset = std::move(build);
  return result;
}

ParsedConfig AddFilesV1Parser::parseAsset(const YAMLValue& asset, std::ostream& warnings) const {
  ParsedConfig result{.version = "v1", .spec = "addfiles"};
  FilesAsset files = typedAsset(asset, "files", &AssetText::filesAsset);
  applyAssetType(files, warnings);
  requireField(files.type, "missing required field: asset.type");
  requireField(files.version, "missing required field: asset.version");
  requireField(files.channel, "missing required field: asset.channel");
  requireField(files.os, "missing required field: asset.os");
  requireField(files.arch, "missing required field: asset.arch");
  if (files.files.empty())
    throw usageError("missing required field: asset.files (must have at least one file)");
  // Runs after the presence checks, so the validator can count on those fields being filled, and
  // before the record is moved into the result.
  validateFilesAsset(files);
  result.filesAsset = std::move(files);
  return result;
}

const VersionParser& getParser(std::string_view spec, std::string_view version) {
  const ParserRegistry& registry = parserRegistry();
  // The tables compare with std::less<>, so a string_view is looked up without making a string.
  auto versions = registry.find(spec);
  if (versions == registry.end()) throw usageError(fmt::format("unsupported spec: {}", spec));
  auto parser = versions->second.find(version);
  if (parser != versions->second.end()) return *parser->second;
  if (versions->second.empty())
    throw usageError(
        fmt::format("unsupported version: {} for spec '{}' (no versions registered for this spec)",
                    version, spec));
  // The map is sorted by version name, so two versions would read as "v1, v2".
  std::string known;
  for (const auto& [name, unused] : versions->second) known += (known.empty() ? "" : ", ") + name;
  throw usageError(fmt::format("unsupported version: {} for spec '{}' (supported versions: {})",
                               version, spec, known));
}

}  // namespace gantrix
