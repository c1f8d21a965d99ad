// The `build` command: one build record per platform of a build.yml, then
// its symbols and store images.
#pragma once

#include <vector>

#include "cli/command.h"
#include "manifest/manifest.h"
#include "net/client.h"
#include "run/context.h"

namespace gantrix {

cli::Command buildCommand();

// The platforms to create builds for, in order: the manifest's list (entries
// without an OS left out), else the top-level os, else one build without a
// platform (empty OS). Arch defaults to x86_64 and channel to stable.
std::vector<PlatformSpec> buildPlatforms(const BuildAsset& asset);

// Checks everything local (asset, symbols, images), then creates the builds,
// uploads the symbols and the images, and reports the result.
void processBuild(Context& context, net::Client& client, ParsedConfig& config);

}  // namespace gantrix
