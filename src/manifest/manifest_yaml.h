// The manifest records as YAML values, in both directions. Reading skips keys
// a record does not name and throws yamlError naming the line of a value of
// the wrong kind (a list where a record belongs, a mapping where a text does).
#pragma once

#include <ostream>
#include <string>

#include "manifest/manifest.h"
#include "manifest/record_codec.h"
#include "manifest/yaml_value.h"

namespace gantrix {

Config configFromYAML(const YAMLValue& value);
BuildAsset buildAssetFromYAML(const YAMLValue& value);
FilesAsset filesAssetFromYAML(const YAMLValue& value);

// Warns on `warnings` of every key of the manifest that no record knows:
// "Warning: <file>:<line>: unknown key "engine_verison" (did you mean
// "engine_version"?)", the suggestion only when a known key is close. The
// asset is checked against the record of its spec; another spec's asset is
// not checked.
void warnUnknownKeys(const YAMLValue& manifest, const std::string& file, std::ostream& warnings);

// The one line of that warning, for files read without a record codec.
void warnUnknownKey(const UnknownKey& unknown, const std::string& file, std::ostream& warnings);

// Warns of every number in a text field of the asset that its record reads
// in another form than written: "Warning: <file>:<line>: version 1.10 is
// read as the number 1.1; write "1.10" to keep it as text". The record keeps
// the number's canonical text.
void warnLossyTexts(const YAMLValue& manifest, const std::string& file, std::ostream& warnings);

// The record's key closest to a mistyped one: at most 2 edits away and no
// more than half its length; "" when none is.
std::string closestKey(const std::string& typed, const std::vector<std::string>& known);

YAMLValue toYAML(const Config& config);
YAMLValue toYAML(const BuildAsset& asset);
YAMLValue toYAML(const FilesAsset& asset);

}  // namespace gantrix
