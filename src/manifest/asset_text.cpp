#include "manifest/asset_text.h"

#include "core/error.h"
#include "manifest/manifest_yaml.h"
#include "manifest/yaml_reader.h"
#include "manifest/yaml_writer.h"

namespace gantrix {
namespace {

YAMLValue reread(const std::string& text, const std::vector<int>& sourceLines) {
  YAMLValue value = readYAML(text);
  mapLines(value, sourceLines);
  return value;
}

}  // namespace

// The writing and reading again are half the parse of a manifest that lists
// 50,000 files, and all of it is for nothing when they give the asset back.
AssetText::AssetText(const YAMLValue& asset) : asset_(asset), asItself_(writesAsItself(asset)) {
  if (!asItself_) text_ = writeYAML(asset, &sourceLines_);
}

template <class Record>
Record AssetText::typed(Record (*fromYAML)(const YAMLValue&)) const {
  if (!asItself_) return fromYAML(reread(text_, sourceLines_));
  try {
    return fromYAML(asset_);
  } catch (const Error&) {
    // A value of the wrong kind: the message names the line that the round
    // trip gives it, which for a flow collection over several lines is the
    // line of its first item, not the line it starts on.
  }
  std::vector<int> sourceLines;
  const std::string text = writeYAML(asset_, &sourceLines);
  return fromYAML(reread(text, sourceLines));
}

BuildAsset AssetText::buildAsset() const {
  return typed(&buildAssetFromYAML);
}

FilesAsset AssetText::filesAsset() const {
  return typed(&filesAssetFromYAML);
}

}  // namespace gantrix
