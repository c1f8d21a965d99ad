// Sending store images: one multipart request per batch, every image checked
// against its slot first, and the media state the service answers.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/manifest.h"
#include "media/media_state.h"
#include "net/client.h"

namespace gantrix {

// One request adds at most this many gallery images.
inline constexpr size_t kGalleryBatch = 10;
// The highest gallery index an insert may name. Fixed by the store's gallery
// of 20; it does not follow the gallery_max a reply reports.
inline constexpr int64_t kHighestGalleryIndex = 19;

// Uploads `paths` as images of `kind` (cover, thumbnail or gallery) in one
// request and gives the state the service answers. A gallery batch of 1-10
// goes in at `position` (the images after it move down), or is appended when
// the position is negative; cover and thumbnail take exactly one image. Every
// image is checked against its slot before anything is sent; the first
// failure is thrown as a usage error.
MediaState addMedia(net::Client& client, std::string_view kind,
                    const std::vector<std::string>& paths, int64_t position);

// The checks addMedia makes before it sends anything.
void checkMediaBatch(std::string_view kind, const std::vector<std::string>& paths,
                     int64_t position);

// The images of a build file: the cover, the thumbnail, then `images`
// followed by the media record's gallery, appended in batches of 10. Each
// upload is announced on `progress`. Gives the state of the last upload, or nothing
// when there was nothing to send. A failure stops the sequence; what was
// sent before it stays on the service.
std::optional<MediaState> uploadMediaSpec(net::Client& client,
                                          const std::optional<MediaSpec>& media,
                                          const std::vector<std::string>& images,
                                          std::ostream& progress);

}  // namespace gantrix
