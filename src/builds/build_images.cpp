#include "builds/build_images.h"

#include <vector>

#include "media/image_check.h"
#include "media/image_slot.h"
#include "media/media_upload.h"

namespace gantrix {
namespace {

// Every image the asset names, with its slot, in the order they are checked.
std::vector<slotImage> buildImages(const BuildAsset& asset) {
  std::vector<slotImage> images;
  if (asset.Media) {
    const MediaSpec& media = *asset.Media;
    if (!media.Cover.empty()) images.push_back({media.Cover, kCoverSlot});
    if (!media.Thumbnail.empty()) images.push_back({media.Thumbnail, kThumbnailSlot});
    for (const std::string& path : media.Gallery) images.push_back({path, kScreenshotSlot});
  }
  for (const std::string& path : asset.Images) images.push_back({path, kScreenshotSlot});
  return images;
}

}  // namespace

bool hasBuildImages(const BuildAsset& asset) {
  return !asset.Images.empty() || !mediaEmpty(asset.Media);
}

void checkBuildImages(const BuildAsset& asset) {
  for (const slotImage& image : buildImages(asset)) checkImage(image.path, image.slot);
}

std::optional<mediaState> uploadBuildImages(net::Client& client, const BuildAsset& asset,
                                            std::ostream& progress) {
  return uploadMediaSpec(client, asset.Media, asset.Images, progress);
}

}  // namespace gantrix
