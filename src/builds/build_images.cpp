#include "builds/build_images.h"

namespace gantrix {

bool hasBuildImages(const BuildAsset& asset) {
  return !asset.Images.empty() || !mediaEmpty(asset.Media);
}

void checkBuildImages(const BuildAsset&) {}

std::optional<mediaState> uploadBuildImages(net::Client&, const BuildAsset&, std::ostream&) {
  return std::nullopt;
}

}  // namespace gantrix
