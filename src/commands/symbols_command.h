// The `symbols` command: upload Breakpad symbols for a build.
#pragma once

#include "cli/command.h"

namespace gantrix {

cli::Command symbolsCommand();

}  // namespace gantrix
