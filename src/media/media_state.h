// The tool's picture of a game's store images, as one service reply gives it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "net/client.h"
#include "run/context.h"
#include "text/json.h"

namespace gantrix {

struct GalleryImage {
  std::string uid;
  std::string url;
  int64_t position = 0;
};

inline constexpr int64_t kDefaultGalleryMax = 20;

struct MediaState {
  std::string gameUID;
  std::string cover;
  std::string thumbnail;
  std::vector<GalleryImage> gallery;
  int64_t galleryMax = kDefaultGalleryMax;

  // The gallery's uids in list order: the current gallery order.
  std::vector<std::string> uids() const;
};

// Reads a reply's data; values of the wrong kind fall back to the defaults.
MediaState parseMedia(const Json& data);

// The current media of the game that owns the deploy key.
MediaState getMedia(net::Client& client);

// Cover, thumbnail, the gallery count and one line per gallery image.
void printMedia(std::ostream& out, const MediaState& state);

// The state as a JSON record: game_uid, cover, thumbnail, gallery (null when
// empty), gallery_max.
Json mediaJSON(const MediaState& state);

// Reports a media command: the listing for people, or {"action","media","ok"}.
void mediaResult(Context& context, std::string_view action, const MediaState& state);

}  // namespace gantrix
