#include "commands/info_command.h"

#include <ostream>

#include <fmt/format.h>

#include "media/media_state.h"
#include "run/credentials.h"
#include "text/terminal_text.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

void printChannels(std::ostream& out, const Json& channels) {
  if (!channels.is_array()) return;
  for (const Json& entry : channels) {
    out << fmt::format("  channel {} -> build {}\n",
                       padRight(valueText(member(entry, "channel")), 10),
                       valueText(member(entry, "build_id")));
  }
}

void printLintItems(std::ostream& out, std::string_view label, const Json& items) {
  if (!items.is_array()) return;
  for (const Json& item : items) out << fmt::format("  {}: {}\n", label, lintText(item));
}

void printLint(std::ostream& out, const Json& lint) {
  if (!lint.is_object()) return;
  const Json& ready = member(lint, "ready");
  out << fmt::format("Listing ready: {}\n", ready.is_boolean() && ready.get<bool>());
  printLintItems(out, "error", member(lint, "errors"));
  printLintItems(out, "warning", member(lint, "warnings"));
}

void printInfo(std::ostream& out, const Json& data) {
  auto text = [&data](std::string_view key) { return valueText(member(data, key)); };
  out << fmt::format("Game:       {} ({})\n", text("name"), text("game_uid"));
  out << fmt::format("Store page: {}\n", text("url"));
  out << fmt::format("Visibility: {}, status {}\n", text("visibility"), text("status"));
  out << fmt::format("Builds:     {}\n", text("builds"));
  printChannels(out, member(data, "channels"));
  printLint(out, member(data, "lint"));
  if (const Json& media = member(data, "media"); media.is_object())
    printMedia(out, parseMedia(media));
}

void runInfo(Context& context) {
  net::Client client = deployClient(context);
  Json data = client.getJSON("/tool/info");
  if (context.json()) {
    Json result = Json::object();
    result["info"] = std::move(data);
    result["ok"] = true;
    context.emit(result);
    return;
  }
  printInfo(context.progress(), data);
}

}  // namespace

std::string lintText(const Json& element) {
  const Json& message = member(element, "message");
  if (message.is_string()) return terminalText(message.get<std::string>());
  return valueText(element);
}

cli::Command infoCommand() {
  return {.use = "info",
          .shortHelp = "Show the game that owns the deploy key",
          .longHelp =
              R"(Show the game the deploy key belongs to: name, store URL, visibility, listing
readiness (what still blocks a public listing), images, build count, channels,
and the upload limits the service enforces.

Use it to check a key works before a CI run.)",
          .example = R"(  gantrix info
  gantrix info --json)",
          .args = cli::noArgs(),
          .run = handler(runInfo)};
}

}  // namespace gantrix
