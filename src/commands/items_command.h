// The `items` group: item definitions, their icons, the Steam schema, gifts
// and named sets. Each command sends one request and relays its reply.
#pragma once

#include "cli/command.h"

namespace gantrix {

cli::Command itemsCommand();

}  // namespace gantrix
