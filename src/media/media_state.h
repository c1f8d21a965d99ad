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

struct galleryImage {
  std::string UID;
  std::string URL;
  int64_t Position = 0;
};

inline constexpr int64_t kDefaultGalleryMax = 20;

struct mediaState {
  std::string GameUID;
  std::string Cover;
  std::string Thumbnail;
  std::vector<galleryImage> Gallery;
  int64_t GalleryMax = kDefaultGalleryMax;

  // The gallery's uids in list order: the current gallery order.
  std::vector<std::string> uids() const;
};

// Reads a reply's data; values of the wrong kind fall back to the defaults.
mediaState parseMedia(const Json& data);

// The current media of the game that owns the deploy key.
mediaState getMedia(net::Client& client);

// Cover, thumbnail, the gallery count and one line per gallery image.
void printMedia(std::ostream& out, const mediaState& state);

// The state as a JSON record: game_uid, cover, thumbnail, gallery (null when
// empty), gallery_max.
Json mediaJSON(const mediaState& state);

// Reports a media command: the listing for people, or {"action","media","ok"}.
void mediaResult(Context& context, std::string_view action, const mediaState& state);

}  // namespace gantrix
