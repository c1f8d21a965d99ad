/*
 * Converts a service reply into a MediaState, and that state into a terminal listing or a JSON
 * record. Reading is lenient, so a field of the wrong kind does not stop a command. Text from the
 * service passes through terminalText on its way to the listing, while the JSON record carries it
 * unchanged.
 */
#include "media/media_state.h"

#include <ostream>

#include <fmt/format.h>

#include "text/terminal_text.h"

namespace gantrix {
namespace {

// A null or a number gives an empty string, which the listing then shows as "(none)".
std::string stringOr(const Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::string orNone(const std::string& text) {
  return text.empty() ? "(none)" : terminalText(text);
}

}  // namespace

// Follows the order of the reply's array; the position fields are not consulted.
std::vector<std::string> MediaState::uids() const {
  std::vector<std::string> order;
  order.reserve(gallery.size());
  for (const GalleryImage& image : gallery) order.push_back(image.uid);
  return order;
}

MediaState parseMedia(const Json& data) {
  MediaState state;
  state.gameUID = stringOr(member(data, "game_uid"));
  state.cover = stringOr(member(data, "cover"));
  state.thumbnail = stringOr(member(data, "thumbnail"));
  // A maximum of zero or less is ignored and the default of 20 stays.
  if (int64_t max = int64Of(member(data, "gallery_max")); max > 0) state.galleryMax = max;
  const Json& gallery = member(data, "gallery");
  if (gallery.is_array()) {
    for (const Json& entry : gallery) {
      // Entries that are not objects are dropped, but an object whose uid is not a string is kept
      // with an empty uid.
      if (!entry.is_object()) continue;
      state.gallery.push_back({stringOr(member(entry, "uid")), stringOr(member(entry, "url")),
                               int64Of(member(entry, "position"))});
    }
  }
  return state;
}

MediaState getMedia(net::Client& client) {
  return parseMedia(client.getJSON("/tool/media"));
}

void printMedia(std::ostream& out, const MediaState& state) {
  out << fmt::format("Cover:     {}\n", orNone(state.cover));
  out << fmt::format("Thumbnail: {}\n", orNone(state.thumbnail));
  out << fmt::format("Gallery:   {} of {}\n", state.gallery.size(), state.galleryMax);
  // The position is the one the service reported, padded to two columns so that 3 and 12 line up.
  for (const GalleryImage& image : state.gallery)
    out << fmt::format("  {:2}  {}  {}\n", image.position, terminalText(image.uid),
                       terminalText(image.url));
}

Json mediaJSON(const MediaState& state) {
  // Starts as null and becomes an array at the first push_back, so an empty gallery stays null.
  Json gallery = nullptr;
  for (const GalleryImage& image : state.gallery) {
    Json entry = Json::object();
    entry["uid"] = image.uid;
    entry["url"] = image.url;
    entry["position"] = image.position;
    gallery.push_back(std::move(entry));
  }
  Json object = Json::object();
  object["game_uid"] = state.gameUID;
  object["cover"] = state.cover;
  object["thumbnail"] = state.thumbnail;
  object["gallery"] = std::move(gallery);
  object["gallery_max"] = state.galleryMax;
  return object;
}

void mediaResult(Context& context, std::string_view action, const MediaState& state) {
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
