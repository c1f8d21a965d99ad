// Manifest files on disk: read and validated for the commands that upload,
// or read and written without checks for the commands that edit them.
#pragma once

#include <iosfwd>
#include <string>

#include "manifest/manifest.h"

namespace gantrix {

// Reads, types and validates one manifest. Every failure is a usage error
// except the asset's own decoding failures (plain errors); the asset_type
// warning goes to `warnings`.
ParsedConfig parseYAML(const std::string& path, std::ostream& warnings);

// The file as a Config with no check of its kind and no validation; the asset stays
// generic. Throws plain errors ("failed to read file: ...", "failed to parse
// YAML: ...").
Config readYAMLFile(const std::string& path);

// Writes the Config in our YAML layout, replacing the file in one step (a
// new file beside it renamed over it, the old one's mode kept), so a failure
// leaves the old file whole. Throws plain errors ("failed to marshal YAML:
// ...", "failed to write file: ...").
void writeYAMLFile(const std::string& path, const Config& config);

}  // namespace gantrix
