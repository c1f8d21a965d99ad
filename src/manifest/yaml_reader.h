// Reads YAML text into a YAMLValue with yaml-cpp's parser and our own scalar
// resolution, so that every value means what the YAML 1.2 core rules say.
#pragma once

#include <string_view>

#include "manifest/yaml_value.h"

namespace gantrix {

// The first document of the text; null when there is none. Unquoted scalars
// are resolved by the core rules, quoted ones are texts, the core tags
// (!!str, !!int, ...) are honoured and other tags read as texts. Aliases are
// expanded. Throws a yamlError naming the line for malformed text, duplicate
// keys, collections used as keys, collections nested more than 64 levels
// deep, aliases whose copies would take more than 4 MB to write out, and a
// document whose values (anchors' and aliases' copies included) would take
// more memory than 32 times its text (16 MB at least), and lines longer
// than 256 KB.
// `source`, when given, names the file in the messages of those two limits.
YAMLValue readYAML(std::string_view text, std::string_view source = {});

// The same through yaml-cpp alone, without the quick path for the plainest
// texts (yaml_block_reader.h), which is checked against it.
YAMLValue readYAMLByParser(std::string_view text, std::string_view source = {});

}  // namespace gantrix
