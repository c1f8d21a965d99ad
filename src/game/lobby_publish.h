// `lobby publish`: pack the directory's scripts into a temporary archive,
// checksum it and upload it with its checksum to the upload service.
#pragma once

#include <string>

#include "net/client.h"

namespace gantrix {

class Context;

// The temporary archive is removed on every way out, an interrupt included.
void runLobbyPublish(Context& context, net::Client& client, const std::string& dir,
                     const std::string& lobbyType);

}  // namespace gantrix
