// A quick reader for the plainest YAML: block mappings and sequences of
// unquoted one-line scalars, as generated manifests and long file lists are
// written. yaml-cpp's scanner matches every character against regular
// expressions, a second for 50,000 listed files; this reads such a text in a
// fraction of that and gives exactly the value (kinds, texts, lines) that the
// full reader gives. Anything else it declines, for the full reader to read:
// quotes, flow collections, anchors, tags, block scalars, empty values,
// multi-line scalars, tabs, CR, bytes outside ASCII, directives, documents
// markers, duplicate or non-text keys, deep nesting and every malformed line.
#pragma once

#include <optional>
#include <string_view>

#include "manifest/yaml_value.h"

namespace gantrix {

std::optional<YAMLValue> readBlockYAML(std::string_view text);

}  // namespace gantrix
