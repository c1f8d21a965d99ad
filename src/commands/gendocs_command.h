// The hidden maintainer's command that writes the Markdown command reference.
#pragma once

#include "cli/command.h"

namespace gantrix {

cli::Command gendocsCommand();

}  // namespace gantrix
