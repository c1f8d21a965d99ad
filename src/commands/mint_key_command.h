// The `mint-key` group: named 128-character keys that mint items, set their
// stats and socket them. The secret of a key is shown once, when it is made.
#pragma once

#include <string>
#include <string_view>

#include "cli/command.h"

namespace gantrix {

cli::Command mintKeyCommand();

// "/tool/mint-keys/" and the id as one escaped path segment, so an id can
// only ever name a key, never another endpoint or a query. An empty id is
// a usage error.
std::string mintKeyPath(std::string_view id);

}  // namespace gantrix
