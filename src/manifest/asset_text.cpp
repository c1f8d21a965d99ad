/*
 * Writes an asset to YAML once, recording source lines, and reads that text afresh for each typed
 * record asked for.
 */
#include "manifest/asset_text.h"

#include "manifest/manifest_yaml.h"
#include "manifest/yaml_reader.h"
#include "manifest/yaml_writer.h"

namespace gantrix {

AssetText::AssetText(const YAMLValue& asset) {
  text_ = writeYAML(asset, &sourceLines_);
}

YAMLValue AssetText::reread() const {
  YAMLValue value = readYAML(text_);
  // Must come before the conversion, whose errors quote these line numbers.
  mapLines(value, sourceLines_);
  return value;
}

BuildAsset AssetText::buildAsset() const {
  return buildAssetFromYAML(reread());
}

FilesAsset AssetText::filesAsset() const {
  return filesAssetFromYAML(reread());
}

}  // namespace gantrix
