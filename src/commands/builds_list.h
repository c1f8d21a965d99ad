// The `builds` group and `builds list`: the game's builds, a page at a time.
#pragma once

#include <string>

#include "cli/command.h"
#include "manifest/manifest.h"

namespace gantrix {

cli::Command buildsCommand();

// The query of GET /tool/builds as a form: the filters that are set, page and
// page_size always, keys in byte order.
std::string buildsQuery(const PlatformSpec& filter, const std::string& version, int page,
                        int pageSize);

}  // namespace gantrix
