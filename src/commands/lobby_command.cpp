/*
 * Builds the `lobby` group and carries out its subcommands against the /tool/lobby endpoints.
 * Small handlers open a client with the deploy key, read the options and hand both to a run
 * function. Because those functions take the client as a parameter, a caller can supply its own.
 * List and status relay what they fetch, while set builds its body first and stops at the preview
 * when nothing is to be sent.
 */
#include "commands/lobby_command.h"

#include <fmt/format.h>

#include "game/lobby_publish.h"
#include "game/lobby_settings.h"
#include "game/relay.h"
#include "run/credentials.h"
#include "run/dry_run.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

// Lets the printers below name a reply field and get its text in one step.
std::string valueTextOf(const Json& data, std::string_view key) {
  return valueText(member(data, key));
}

// The one handler here that asks deployClient for the upload service, since publishing sends a
// pack and the others exchange only JSON.
void publish(Context& context) {
  net::Client client = deployClient(context, UploadService::used);
  runLobbyPublish(context, client, context.options().text("dir"), context.options().text("type"));
}

void list(Context& context) {
  net::Client client = deployClient(context);
  runLobbyList(context, client);
}

void status(Context& context) {
  net::Client client = deployClient(context);
  runLobbyStatus(context, client);
}

void set(Context& context) {
  net::Client client = deployClient(context);
  const cli::OptionValues& options = context.options();
  runLobbySet(context, client, options.text("enabled"), options.text("type"), options.text("ice"));
}

}  // namespace

// Prints the whole reply as one value text followed by a newline, without picking out fields.
void runLobbyList(Context& context, net::Client& client) {
  relay(context, client.getJSON("/tool/lobby"),
        [](std::ostream& out, const Json& data) { out << valueText(data) << '\n'; });
}

void runLobbyStatus(Context& context, net::Client& client) {
  relay(context, client.getJSON("/tool/lobby/status"), [](std::ostream& out, const Json& data) {
    out << fmt::format("active {} load {} matches {}\n", valueTextOf(data, "active_checksum"),
                       valueTextOf(data, "load_status"), valueTextOf(data, "matches_latest"));
  });
}

// The settings arrive as text, not booleans, so an omitted flag (empty) stays distinct from
// "false". lobbySetBody runs before the preview, so whatever it rejects is rejected in a rehearsal
// too. The preview shows the exact JSON body.
void runLobbySet(Context& context, net::Client& client, std::string_view enabled,
                 std::string_view type, std::string_view ice) {
  Json body = lobbySetBody(enabled, type, ice);
  if (previewed(context, client, "change the lobby settings to " + writeJSON(body))) return;
  // The printed settings are read from the reply, not from the arguments, so they show what the
  // service reports after the change.
  relay(context, client.putJSON("/tool/lobby", body), [](std::ostream& out, const Json& data) {
    out << fmt::format("lobby enabled {} type {} ice {}\n", valueTextOf(data, "enabled"),
                       valueTextOf(data, "lobby_type"), valueTextOf(data, "ice_enabled"));
  });
}

// Publish and set change something and get the dry-run flag; list and status only read.
cli::Command lobbyCommand() {
  cli::Command group{.use = "lobby", .shortHelp = "Publish and inspect scripted lobby packs"};
  addDryRunFlag(
      group.add({.use = "publish --dir <path>",
                 .shortHelp = "Pack every .lua file and upload it for this game",
                 .options = {{.name = "dir", .help = "Directory of .lua files", .required = true},
                             {.name = "type", .help = "Lobby type name"}},
                 .run = handler(publish)}));
  group.add(
      {.use = "list", .shortHelp = "List lobby packs stored for this game", .run = handler(list)});
  group.add({.use = "status",
             .shortHelp = "Show the pack the next lobby will load",
             .run = handler(status)});
  addDryRunFlag(group.add(
      {.use = "set",
       .shortHelp = "Turn the lobby on, choose relay or scripted, and switch TURN",
       .options = {{.name = "enabled", .help = "true or false", .choices = {"true", "false"}},
                   {.name = "type", .help = "relay or scripted"},
                   {.name = "ice", .help = "true or false", .choices = {"true", "false"}}},
       .run = handler(set)}));
  return group;
}

}  // namespace gantrix
