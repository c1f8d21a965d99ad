// Lobby packs and settings. A published pack is checked (its SHA-256 must be
// the checksum sent with it, and it must be a sound stored zip of .lua
// scripts) and kept as a record; the next lobby loads the latest pack.
#include <fstream>
#include <string>

#include "routes/checks.h"
#include "routes/random_text.h"
#include "routes/routes.h"
#include "routes/stored_pack.h"
#include "routes/upload_codes.h"
#include "upload_form.h"

namespace devstore {
namespace {

// Far beyond any real pack of scripts; the upload is streamed to disk anyway.
constexpr int64_t kMaxPack = int64_t{1} << 30;

Json settingsView(const Json& lobby) {
  return {{"enabled", lobby.value("enabled", false)},
          {"ice_enabled", lobby.value("ice_enabled", false)},
          {"lobby_type", lobby.value("lobby_type", "relay")}};
}

Json lobbyOf(const Json& state) {
  const Json lobby = state.value("lobby", Json::object());
  return lobby.is_object() ? lobby : Json::object();
}

// The received pack, read back a buffer at a time.
bool scanPack(const std::string& path, StoredPackScanner& scanner) {
  std::ifstream in(path, std::ios::binary);
  std::string buffer(64 * 1024, '\0');
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
    scanner.feed(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
  return scanner.finish();
}

void publishPack(ApiCall& call) {
  UploadForm form = readUploadForm(call, kMaxPack);
  if (!form.error.empty())
    return call.fail(400, kUploadUnreadable, "the upload body could not be read: " + form.error);
  if (form.tooLarge) return call.fail(413, kBodyTooLarge, "a lobby pack can be at most 1 GB");
  if (!form.hasFile || form.fileField != "file")
    return call.fail(400, kUploadUnreadable, "the upload has no file part named file");
  const std::string checksum = form.fields["checksum"];
  if (checksum != form.fileSha256)
    return call.fail(400, kChecksumMismatch, "the checksum does not match the uploaded bytes",
                     {{"expected", checksum}, {"received", form.fileSha256}});
  StoredPackScanner scanner;
  if (!scanPack(form.file.path(), scanner))
    return call.fail(400, kBadRequest,
                     "the pack is not a zip of stored .lua scripts: " + scanner.error());
  Json pack = {{"checksum", checksum},
               {"size", form.fileSize},
               {"files", scanner.names()},
               {"lobby_type", form.fields["lobby_type"]},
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
