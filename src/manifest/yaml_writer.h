// Our YAML writer: one block-style document in the fixed layout of every
// manifest the program writes.
#pragma once

#include <string>
#include <vector>

#include "manifest/yaml_value.h"

namespace gantrix {

// The value as one document without a start marker, ending with a line break:
// mappings and lists in block style, each level 4 spaces deeper than its key;
// the keys of a mapping that is a list item follow the dash and stand 2
// columns right of it; empty collections as [] and {}; null, booleans and
// numbers in their canonical text; texts in the style valueStyle picks.
//
// When `sourceLines` is given it receives, for each line written, the line of
// the value it came from (0 when unknown), so that a later reader of the
// text can name the line of the original document.
//
// Throws a yamlError for a text that is not valid UTF-8 and for a key that
// cannot stand on one line of at most 1024 characters.
std::string writeYAML(const YAMLValue& value, std::vector<int>* sourceLines = nullptr);

// Whether the value comes back from writeYAML and readYAML as it is, lines
// aside, with nothing for the writer to change or refuse: every text valid
// UTF-8 and plain where it stands, every other scalar in its canonical text
// already, every key a scalar that fits on its line. Such a value reads the
// same without the round trip.
bool writesAsItself(const YAMLValue& value);

// Replaces every line in the value by the entry of `sourceLines` it points
// at, where that entry is known.
void mapLines(YAMLValue& value, const std::vector<int>& sourceLines);

}  // namespace gantrix
