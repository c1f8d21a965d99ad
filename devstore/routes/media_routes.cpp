#include "routes/routes.h"

namespace devstore {

Json mediaView(const Json& state) {
  Json view = Json::object();
  auto game = state.find("game");
  if (game != state.end() && game->is_object() && game->contains("game_uid"))
    view["game_uid"] = (*game)["game_uid"];
  auto media = state.find("media");
  if (media != state.end() && media->is_object())
    for (const auto& [name, value] : media->items()) view[name] = value;
  return view;
}

void addMediaRoutes(Router& router) {
  router.add("GET", "/tool/media", [](ApiCall& call) {
    call.ok(call.store.read([](const Json& state) { return mediaView(state); }));
  });
}

}  // namespace devstore
