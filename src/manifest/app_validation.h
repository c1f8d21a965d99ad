// The app within the game's project that a build belongs to, and the --app
// and --app-name options that set it from the command line.
#pragma once

#include <optional>

#include "cli/command.h"
#include "manifest/manifest.h"

namespace gantrix {

// Trims the id and name and lowercases the id, in the record. An absent
// record, or one with neither id nor name, passes. Throws a usage error for a
// name without an id, an id that is not 1-32 lowercase letters, digits or
// dashes, and a name longer than 80 characters.
void validateApp(std::optional<AppSpec>& app);

// Registers --app and --app-name on the command.
void addAppFlags(cli::Command& command);

// The file's app record with --app and --app-name laid over it: a new record
// when either option is given, else the file's own (possibly none). Neither
// trims nor lowercases; validateApp does. Throws a usage error for --app-name
// when neither --app nor the file gives an id.
std::optional<AppSpec> appFromCmd(const cli::OptionValues& options,
                                  const std::optional<AppSpec>& fileApp);

}  // namespace gantrix
