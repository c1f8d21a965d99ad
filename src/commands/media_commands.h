// The `media` command group.
#pragma once

#include "cli/command.h"

namespace gantrix {

cli::Command mediaCommand();

}  // namespace gantrix
