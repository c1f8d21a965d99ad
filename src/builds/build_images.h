// The store images a build.yml names: checked against their slots before the
// first request of a build run, uploaded after its builds.
#pragma once

#include <iosfwd>
#include <optional>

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

// Uploads them; gives the media state the service answered last.
std::optional<MediaState> uploadBuildImages(net::Client& client, const BuildAsset& asset,
                                            std::ostream& progress);

}  // namespace gantrix
