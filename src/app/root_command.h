// The root command, its global options and the registration of every command.
#pragma once

#include "cli/command.h"

namespace gantrix {

// The whole command tree, ready to execute.
cli::Command commandTree();

}  // namespace gantrix
