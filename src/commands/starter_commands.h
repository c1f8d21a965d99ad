// The local commands that write manifests in the current directory: a
// starter build.yml, a starter addfiles.yml, a changelog entry.
#pragma once

#include "cli/command.h"

namespace gantrix {

cli::Command genbuildCommand();
cli::Command setfilesCommand();
cli::Command addchangelogCommand();

}  // namespace gantrix
