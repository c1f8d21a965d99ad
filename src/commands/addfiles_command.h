// The `addfiles` command: one platform build's files, zipped, checksummed
// and uploaded to the build the service has for them (or a new one).
#pragma once

#include "cli/command.h"
#include "manifest/manifest.h"
#include "net/client.h"
#include "run/context.h"

namespace gantrix {

cli::Command addfilesCommand();

// Checks the asset, the files and the symbols, looks the build up, packs the
// archive, then uses the build found (or creates one), uploads the archive
// and then the symbols.
void processFiles(Context& context, net::Client& client, ParsedConfig& config);

}  // namespace gantrix
