// The --app and --app-name options that set a build's app from the command
// line, for the commands that take them.
#pragma once

#include <optional>

#include "cli/command.h"
#include "manifest/manifest.h"

namespace gantrix {

// Registers --app and --app-name on the command.
void addAppFlags(cli::Command& command);

// The file's app record with --app and --app-name laid over it: a new record
// when either option is given, else the file's own (possibly none). Neither
// trims nor lowercases; validateApp does. Throws a usage error for --app-name
// when neither --app nor the file gives an id.
std::optional<AppSpec> appFromCmd(const cli::OptionValues& options,
                                  const std::optional<AppSpec>& fileApp);

}  // namespace gantrix
