// The asset parsers, one per manifest kind and asset format version.
#pragma once

#include <iosfwd>
#include <string_view>

#include "manifest/manifest.h"
#include "manifest/yaml_value.h"

namespace gantrix {

class VersionParser {
 public:
  virtual ~VersionParser() = default;
  // Types, checks and normalises the generic asset. The deprecation warning
  // for asset_type goes to `warnings` (standard error).
  virtual ParsedConfig parseAsset(const YAMLValue& asset, std::ostream& warnings) const = 0;
};

// The "build" manifest, version "v1".
class BuildV1Parser : public VersionParser {
 public:
  ParsedConfig parseAsset(const YAMLValue& asset, std::ostream& warnings) const override;
};

// The "addfiles" manifest, version "v1".
class AddFilesV1Parser : public VersionParser {
 public:
  ParsedConfig parseAsset(const YAMLValue& asset, std::ostream& warnings) const override;
};

// The parser registered for the manifest kind and version, compared exactly.
// Throws a usage error for an unknown kind or version.
const VersionParser& getParser(std::string_view spec, std::string_view version);

}  // namespace gantrix
