// The `lobby` group: publish a pack of Luau scripts, list the stored packs,
// show what the next lobby will load, and switch the lobby's settings.
#pragma once

#include <string_view>

#include "cli/command.h"
#include "net/client.h"

namespace gantrix {

class Context;

cli::Command lobbyCommand();

void runLobbyList(Context& context, net::Client& client);
void runLobbyStatus(Context& context, net::Client& client);
void runLobbySet(Context& context, net::Client& client, std::string_view enabled,
                 std::string_view type, std::string_view ice);

}  // namespace gantrix
