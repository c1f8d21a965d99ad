/*
 * Reads the image fields of a build asset for checking, counting, describing and uploading.
 * Gallery images come from two places, the media gallery and the top-level images, and the count,
 * the check and the upload treat them as one gallery. The count feeds the room check and the text,
 * while `withGallery` drops both sources together from the text and the upload.
 */
#include "builds/build_images.h"

#include <vector>

#include <fmt/format.h>

#include "core/error.h"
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

size_t galleryImageCount(const BuildAsset& asset) {
  return asset.images.size() + (asset.media ? asset.media->gallery.size() : 0);
}

void checkGalleryRoom(const MediaState& media, size_t adding) {
  auto held = static_cast<int64_t>(media.gallery.size());
  // Adding nothing passes even when the gallery is already over its limit. With 8 held and a limit
  // of 10, adding 2 passes and adding 3 throws.
  if (adding == 0 || held + static_cast<int64_t>(adding) <= media.galleryMax) return;
  throw usageError(fmt::format(
      "the gallery holds {} images and this run would add {}; it takes at most {} (gantrix "
      "media delete makes room; a rerun with --reuse --gallery-once adds none)",
      held, adding, media.galleryMax));
}

std::string buildImagesText(const BuildAsset& asset, bool withGallery) {
  std::vector<std::string> parts;
  if (asset.media && !asset.media->cover.empty()) parts.push_back("the cover");
  if (asset.media && !asset.media->thumbnail.empty()) parts.push_back("the thumbnail");
  if (size_t count = galleryImageCount(asset); withGallery && count > 0)
    parts.push_back(fmt::format("{} gallery image{}", count, count == 1 ? "" : "s"));
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    // The last part is joined with " and ", earlier ones with ", ": two parts read "a and b",
    // three read "a, b and c". The first gets no separator.
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

std::optional<MediaState> uploadBuildImages(net::Client& client, const BuildAsset& asset,
                                            std::ostream& progress, bool withGallery) {
  if (withGallery) return uploadMediaSpec(client, asset.media, asset.images, progress);
  std::optional<MediaSpec> media = asset.media;
  // Cleared on a copy, as the asset is const. The empty list in the next call leaves out the
  // top-level images, so the cover and thumbnail still go up.
  if (media) media->gallery.clear();
  return uploadMediaSpec(client, media, {}, progress);
}

}  // namespace gantrix
