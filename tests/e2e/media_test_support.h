// What the media end-to-end tests share: a fixture with a temporary
// directory and the emulator, images written from the in-code fixtures, and
// the store's media state as gantrix should print it.
#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "e2e/support/decodable_images.h"
#include "e2e/support/harness.h"
#include "media/media_state.h"

namespace gantrix::e2e {

inline constexpr const char* kMediaPath = "/api/v1/tool/media";

// A uid that reads as its index: ...-000000000003 for 3.
inline std::string seededUID(int index) {
  return fmt::format("5f1c2d3e-0000-4000-8000-{:012d}", index);
}

class MediaTest : public testing::Test {
 protected:
  TempDir dir;
  Devstore store;

  RunResult run(const std::vector<std::string>& args) {
    return runGantrix(args, {.env = store.env(), .cwd = dir.path()});
  }

  // An image file in the test's directory; gives the path relative to it,
  // as a user would type it.
  std::string image(const std::string& name, const std::string& bytes) {
    dir.write(name, bytes);
    return name;
  }
  std::string shot(const std::string& name) {
    return image(name, fixtures::decodablePNG(1920, 1080));
  }

  // A gallery of `count` seeded images (uids from seededUID), plus the given
  // cover and thumbnail.
  void seedMedia(int count, const std::string& cover = "", const std::string& thumbnail = "") {
    Json gallery = Json::array();
    for (int i = 0; i < count; ++i)
      gallery.push_back({{"uid", seededUID(i)},
                         {"url", fmt::format("https://cdn.example/shot{}.png", i)},
                         {"position", i}});
    store.seed({{"media", {{"cover", cover}, {"thumbnail", thumbnail}, {"gallery", gallery}}}});
    store.clearRequests();
  }

  // The emulator's media state, read the way gantrix reads a reply.
  MediaState stored() {
    Json state = store.state();
    Json data = state["media"];
    data["game_uid"] = state["game"]["game_uid"];
    return parseMedia(sortedKeys(data));
  }
  std::string listing() {
    std::ostringstream out;
    printMedia(out, stored());
    return out.str();
  }

  // The service requests received since the last clear.
  std::vector<Json> requests() {
    std::vector<Json> list;
    for (const Json& entry : store.requests()) list.push_back(entry);
    return list;
  }
};

// The parts of a logged multipart body as "name=value" for text fields and
// "name:filename" for files, in body order.
inline std::vector<std::string> partNames(const Json& request) {
  std::vector<std::string> names;
  for (const Json& part : request["body"]["parts"]) {
    std::string name = part["name"].get<std::string>();
    if (part.contains("filename"))
      names.push_back(name + ":" + part["filename"].get<std::string>());
    else
      names.push_back(name + "=" + part.value("value", std::string()));
  }
  return names;
}

}  // namespace gantrix::e2e
