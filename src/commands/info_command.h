// The `info` command: the game that owns the deploy key.
#pragma once

#include <string>

#include "cli/command.h"
#include "text/json.h"

namespace gantrix {

cli::Command infoCommand();

// One element of lint.errors or lint.warnings as text: its "message" when it
// is an object with a string message, else its generic value text.
std::string lintText(const Json& element);

}  // namespace gantrix
