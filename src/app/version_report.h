// What `gantrix --version` prints: one line, or with --json the object a bug
// report wants (version, commit, platform, libcurl and its TLS backend).
#pragma once

#include "cli/command.h"
#include "text/json.h"

namespace gantrix {

Json versionObject();

// The root's answer to --version.
void showVersion(cli::Invocation& invocation);

}  // namespace gantrix
