// Lobby packs and settings. A published pack is checked as it streams in
// (a sound stored zip of .lua scripts whose SHA-256 is the checksum sent
// with it) and kept as a record; the next lobby loads the latest pack.
#include <string>

#include "routes/checks.h"
#include "routes/form_upload.h"
#include "routes/random_text.h"
#include "routes/routes.h"
#include "routes/stored_pack.h"
#include "sha256.h"

namespace devstore {
namespace {

constexpr int64_t kChecksumMismatch = 4046;

Json settingsView(const Json& lobby) {
  return {{"enabled", lobby.value("enabled", false)},
          {"ice_enabled", lobby.value("ice_enabled", false)},
          {"lobby_type", lobby.value("lobby_type", "relay")}};
}

Json lobbyOf(const Json& state) {
  const Json lobby = state.value("lobby", Json::object());
  return lobby.is_object() ? lobby : Json::object();
}

void publishPack(ApiCall& call) {
  StoredPackScanner scanner;
  Sha256 sum;
  std::optional<FormUpload> upload = readFormUpload(call, "file", [&](std::string_view bytes) {
    scanner.feed(bytes);
    sum.update(bytes);
  });
  if (!upload) return;
  std::string checksum = sum.hex();
  if (upload->fields["checksum"] != checksum)
    return call.fail(
        400, kChecksumMismatch,
        "the checksum does not match the uploaded bytes (they hash to " + checksum + ")");
  if (!scanner.finish())
    return call.fail(400, kBadRequest,
                     "the pack is not a zip of stored .lua scripts: " + scanner.error());
  Json pack = {{"checksum", checksum},
               {"size", upload->fileSize},
               {"files", scanner.names()},
               {"lobby_type", upload->fields["lobby_type"]},
               {"created_at", nowText()}};
  call.store.update([&](Json& state) {
    Json& lobby = state["lobby"];
    if (!lobby.is_object()) lobby = Json::object();
    arrayIn(lobby, "packs").push_back(pack);
    lobby["latest"] = checksum;
  });
  call.ok(pack, 201);
}

void listPacks(ApiCall& call) {
  Json lobby = call.store.read(lobbyOf);
  call.ok(
      {{"packs", lobby.value("packs", Json::array())}, {"latest", lobby.value("latest", Json())}});
}

// The pack the next lobby loads is the latest one, unless a test seeded
// `active` to show a lobby still running an older pack.
void lobbyStatus(ApiCall& call) {
  Json lobby = call.store.read(lobbyOf);
  Json settings = settingsView(lobby);
  Json latest = lobby.value("latest", Json());
  Json active = lobby.contains("active") ? lobby["active"] : latest;
  std::string load = !settings["enabled"].get<bool>()    ? "disabled"
                     : settings["lobby_type"] == "relay" ? "relay"
                     : active.is_null()                  ? "no pack"
                                                         : "ready";
  call.ok({{"active_checksum", active},
           {"load_status", load},
           {"matches_latest", !active.is_null() && active == latest}});
}

std::string settingsProblem(const Json& body) {
  if (!body.is_object() || body.empty()) return "pass enabled, lobby_type or ice_enabled";
  if (std::string unknown = unknownMember(body, {"enabled", "lobby_type", "ice_enabled"});
      !unknown.empty())
    return "unknown member " + unknown;
  for (const char* flag : {"enabled", "ice_enabled"})
    if (body.contains(flag) && !body[flag].is_boolean())
      return std::string(flag) + " must be true or false";
  if (body.contains("lobby_type") && body["lobby_type"] != "relay" &&
      body["lobby_type"] != "scripted")
    return "lobby_type must be relay or scripted";
  return "";
}

void changeSettings(ApiCall& call) {
  std::optional<Json> body = call.jsonBody();
  if (!body) return;
  if (std::string problem = settingsProblem(*body); !problem.empty())
    return call.fail(400, kBadRequest, problem);
  call.store.update([&](Json& state) {
    Json& lobby = state["lobby"];
    if (!lobby.is_object()) lobby = Json::object();
    for (const auto& [key, value] : body->items()) lobby[key] = value;
    call.ok(settingsView(lobby));
  });
}

}  // namespace

void addLobbyRoutes(Router& router) {
  router.add("POST", "/tool/lobby/publish", publishPack);
  router.add("GET", "/tool/lobby", listPacks);
  router.add("GET", "/tool/lobby/status", lobbyStatus);
  router.add("PUT", "/tool/lobby", changeSettings);
}

}  // namespace devstore
