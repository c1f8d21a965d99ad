#include "media/media_state.h"

#include <ostream>

#include <fmt/format.h>

namespace gantrix {
namespace {

std::string stringOr(const Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::string orNone(const std::string& text) {
  return text.empty() ? "(none)" : text;
}

}  // namespace

std::vector<std::string> mediaState::uids() const {
  std::vector<std::string> order;
  order.reserve(Gallery.size());
  for (const galleryImage& image : Gallery) order.push_back(image.UID);
  return order;
}

mediaState parseMedia(const Json& data) {
  mediaState state;
  state.GameUID = stringOr(member(data, "game_uid"));
  state.Cover = stringOr(member(data, "cover"));
  state.Thumbnail = stringOr(member(data, "thumbnail"));
  if (int64_t max = int64Of(member(data, "gallery_max")); max > 0) state.GalleryMax = max;
  const Json& gallery = member(data, "gallery");
  if (gallery.is_array()) {
    for (const Json& entry : gallery) {
      if (!entry.is_object()) continue;
      state.Gallery.push_back({stringOr(member(entry, "uid")), stringOr(member(entry, "url")),
                               int64Of(member(entry, "position"))});
    }
  }
  return state;
}

mediaState getMedia(net::Client& client) {
  return parseMedia(client.GetJSON("/tool/media"));
}

void printMedia(std::ostream& out, const mediaState& state) {
  out << fmt::format("Cover:     {}\n", orNone(state.Cover));
  out << fmt::format("Thumbnail: {}\n", orNone(state.Thumbnail));
  out << fmt::format("Gallery:   {} of {}\n", state.Gallery.size(), state.GalleryMax);
  for (const galleryImage& image : state.Gallery)
    out << fmt::format("  {:2}  {}  {}\n", image.Position, image.UID, image.URL);
}

Json mediaJSON(const mediaState& state) {
  Json gallery = nullptr;
  for (const galleryImage& image : state.Gallery) {
    Json entry = Json::object();
    entry["uid"] = image.UID;
    entry["url"] = image.URL;
    entry["position"] = image.Position;
    gallery.push_back(std::move(entry));
  }
  Json object = Json::object();
  object["game_uid"] = state.GameUID;
  object["cover"] = state.Cover;
  object["thumbnail"] = state.Thumbnail;
  object["gallery"] = std::move(gallery);
  object["gallery_max"] = state.GalleryMax;
  return object;
}

void mediaResult(Context& context, std::string_view action, const mediaState& state) {
  if (!context.json()) {
    printMedia(context.out(), state);
    return;
  }
  Json result = Json::object();
  result["action"] = std::string(action);
  result["media"] = mediaJSON(state);
  result["ok"] = true;
  context.emit(result);
}

}  // namespace gantrix
