// The manifest records as YAML values, in both directions. Reading skips keys
// a record does not name and throws YamlError naming the line of a value of
// the wrong kind (a list where a record belongs, a mapping where a text does).
#pragma once

#include "manifest/manifest.h"
#include "manifest/yaml_value.h"

namespace gantrix {

Config configFromYAML(const YamlValue& value);
BuildAsset buildAssetFromYAML(const YamlValue& value);
FilesAsset filesAssetFromYAML(const YamlValue& value);

YamlValue toYAML(const Config& config);
YamlValue toYAML(const BuildAsset& asset);
YamlValue toYAML(const FilesAsset& asset);

}  // namespace gantrix
