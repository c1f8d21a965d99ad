// The `progress` group: show the game's progress definitions, or replace
// the sections that a progress.yml includes.
#pragma once

#include <string>

#include "cli/command.h"
#include "net/client.h"

namespace gantrix {

class Context;

cli::Command progressCommand();

// Reads and checks the file, then replaces the sections it includes; the
// body of `progress apply` once the client exists.
void runProgressApply(Context& context, net::Client& client, const std::string& path);

}  // namespace gantrix
