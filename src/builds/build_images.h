// The store images a build.yml names: checked against their slots before the
// first request of a build run, uploaded after its builds.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "manifest/manifest.h"
#include "media/media_state.h"
#include "net/client.h"

namespace gantrix {

// True when the asset names any image: top-level images, or a media cover,
// thumbnail or gallery entry.
bool hasBuildImages(const BuildAsset& asset);

// The cover, the thumbnail, each media gallery entry, then each top-level
// image, each against its slot; throws the first refusal.
void checkBuildImages(const BuildAsset& asset);

// The gallery images the asset adds: the top-level images and the media
// gallery entries.
size_t galleryImageCount(const BuildAsset& asset);

// Throws the usage error "the gallery holds {} images and this run would add
// {}; it takes at most {} (...)" when `adding` images do not fit beside
// those of `media`.
void checkGalleryRoom(const MediaState& media, size_t adding);

// What the images of a run are, for a dry run's line: "the cover, the
// thumbnail and 5 gallery images"; without the gallery when `withGallery`
// is false. Empty when there is nothing to upload.
std::string buildImagesText(const BuildAsset& asset, bool withGallery);

// Uploads them (the gallery only when `withGallery`); gives the media state
// the service answered last, nothing when nothing was sent.
std::optional<MediaState> uploadBuildImages(net::Client& client, const BuildAsset& asset,
                                            std::ostream& progress, bool withGallery = true);

}  // namespace gantrix
