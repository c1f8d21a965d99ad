#include "routes/routes.h"

#include <string>

namespace devstore {
namespace {

// A public listing needs a cover, a thumbnail and four screenshots.
constexpr size_t kListingScreenshots = 4;

bool hasImage(const Json& media, const char* slot) {
  return media.contains(slot) && media[slot].is_string() && !media[slot].get<std::string>().empty();
}

Json issue(const char* field, std::string message) {
  return {{"field", field}, {"message", std::move(message)}};
}

// What still blocks a public listing, worked out from the media and channels.
Json lintView(const Json& game, const Json& media) {
  Json errors = Json::array();
  Json warnings = Json::array();
  if (!hasImage(media, "cover")) errors.push_back(issue("cover", "a cover image is required"));
  if (!hasImage(media, "thumbnail"))
    errors.push_back(issue("thumbnail", "a thumbnail image is required"));
  size_t screenshots =
      media.contains("gallery") && media["gallery"].is_array() ? media["gallery"].size() : 0;
  if (screenshots < kListingScreenshots)
    errors.push_back(issue("gallery", "at least 4 screenshots are required (the gallery has " +
                                          std::to_string(screenshots) + ")"));
  bool hasChannel =
      game.contains("channels") && game["channels"].is_array() && !game["channels"].empty();
  if (!hasChannel) warnings.push_back(issue("channels", "no channel points to a build yet"));
  return {{"ready", errors.empty()}, {"errors", errors}, {"warnings", warnings}};
}

// The game as /tool/info reports it. Stored game members are relayed as
// they are; `builds`, `lint` and `media` are worked out unless the stored
// game sets them itself (so a test can seed any value for them).
Json infoView(const Json& state) {
  Json info = state.contains("game") && state["game"].is_object() ? state["game"] : Json::object();
  Json media = mediaView(state);
  if (!info.contains("builds"))
    info["builds"] =
        state.contains("builds") && state["builds"].is_array() ? state["builds"].size() : 0;
  if (!info.contains("lint")) info["lint"] = lintView(info, media);
  if (!info.contains("media")) info["media"] = std::move(media);
  return info;
}

}  // namespace

void addInfoRoutes(Router& router) {
  router.add("GET", "/tool/info", [](ApiCall& call) {
    call.ok(call.store.read([](const Json& state) { return infoView(state); }));
  });
}

}  // namespace devstore
