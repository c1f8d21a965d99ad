// The local commands that write manifests in the current directory: a
// starter build.yml, a starter addfiles.yml, a changelog entry.
#pragma once

#include <string>

#include "cli/command.h"
#include "manifest/manifest.h"

namespace gantrix {

cli::Command genbuildCommand();
cli::Command setfilesCommand();
cli::Command addchangelogCommand();

// Writes the manifest to `name`, replacing it; a failure becomes the usage
// error "error writing <name>: ...".
void writeStarterFile(const std::string& name, const Config& config);

}  // namespace gantrix
