/*
 * Flattens the images an asset names into one list of path and slot, so that checking walks a
 * single sequence. Uploading does not use that list: it hands the media spec and the top-level
 * images to uploadMediaSpec as they stand.
 */
#include "builds/build_images.h"

#include <vector>

#include "media/image_check.h"
#include "media/image_slot.h"
#include "media/media_upload.h"

namespace gantrix {
namespace {

// Every image the asset names, with its slot, in the order they are checked.
std::vector<SlotImage> buildImages(const BuildAsset& asset) {
  std::vector<SlotImage> images;
  if (asset.media) {
    const MediaSpec& media = *asset.media;
    if (!media.cover.empty()) images.push_back({media.cover, kCoverSlot});
    if (!media.thumbnail.empty()) images.push_back({media.thumbnail, kThumbnailSlot});
    for (const std::string& path : media.gallery) images.push_back({path, kScreenshotSlot});
  }
  // Top-level images share the screenshot slot with the gallery; a path named in both places is
  // listed, and so checked, twice.
  for (const std::string& path : asset.images) images.push_back({path, kScreenshotSlot});
  return images;
}

}  // namespace

bool hasBuildImages(const BuildAsset& asset) {
  return !asset.images.empty() || !mediaEmpty(asset.media);
}

void checkBuildImages(const BuildAsset& asset) {
  for (const SlotImage& image : buildImages(asset)) checkImage(image.path, image.slot);
}

std::optional<MediaState> uploadBuildImages(net::Client& client, const BuildAsset& asset,
                                            std::ostream& progress) {
  return uploadMediaSpec(client, asset.media, asset.images, progress);
}

}  // namespace gantrix
