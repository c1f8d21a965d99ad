// The manifest records as YAML values, in both directions. Reading skips keys
// a record does not name and throws yamlError naming the line of a value of
// the wrong kind (a list where a record belongs, a mapping where a text does).
#pragma once

#include "manifest/manifest.h"
#include "manifest/yaml_value.h"

namespace gantrix {

Config configFromYAML(const YAMLValue& value);
BuildAsset buildAssetFromYAML(const YAMLValue& value);
FilesAsset filesAssetFromYAML(const YAMLValue& value);

YAMLValue toYAML(const Config& config);
YAMLValue toYAML(const BuildAsset& asset);
YAMLValue toYAML(const FilesAsset& asset);

}  // namespace gantrix
