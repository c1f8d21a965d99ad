// How a generic asset gets its type: written back as YAML text by our writer,
// then read into the record. The round trip is what gives an unquoted 1.0 the
// text "1" that every later reader of the file would see, and it keeps the
// lines of the user's file for the reader's messages. An asset that the round
// trip would give back as it is (most are) is read as it stands.
#pragma once

#include <string>
#include <vector>

#include "manifest/manifest.h"
#include "manifest/yaml_value.h"

namespace gantrix {

class AssetText {
 public:
  // Throws a yamlError when the value cannot be written. The asset must
  // outlive this.
  explicit AssetText(const YAMLValue& asset);

  // Throw a yamlError for a value of the wrong kind, naming the line of the
  // document the asset came from (of the written text when it came from none).
  BuildAsset buildAsset() const;
  FilesAsset filesAsset() const;

 private:
  template <class Record>
  Record typed(Record (*fromYAML)(const YAMLValue&)) const;

  const YAMLValue& asset_;
  bool asItself_ = false;  // the round trip would give the asset back unchanged
  std::string text_;
  std::vector<int> sourceLines_;
};

}  // namespace gantrix
