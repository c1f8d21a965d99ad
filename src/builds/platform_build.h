// The build an addfiles run uploads to: the one the service already has for
// the same version, type, platform and app, or a new one.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "manifest/manifest.h"
#include "net/client.h"
#include "text/json.h"

namespace gantrix {

// The first build of the service's first page (at most 100) that matches in
// version, type, os, arch, channel and app; nothing when none does. A lookup
// that fails throws its error: taking a failure for "no build" would create a
// duplicate of a build the store has.
std::optional<Json> findBuild(net::Client& client, const std::string& type,
                              const std::string& version, const std::string& app,
                              const std::string& os, const std::string& arch,
                              const std::string& channel);

// findBuild for the asset's version, type, platform and app.
std::optional<Json> findPlatformBuild(net::Client& client, const FilesAsset& asset);

// The found build (with a warning on `progress` when its engine version
// differs from the manifest's) or a newly created one.
Json platformBuild(net::Client& client, const FilesAsset& asset, std::ostream& progress);

// The same with the lookup already done: `found` is its answer.
Json platformBuild(net::Client& client, const FilesAsset& asset, const std::optional<Json>& found,
                   std::ostream& progress);

// The query of the lookup: app (even when empty), arch, channel, os,
// page_size 100 and version, in that order.
std::string lookupQuery(const std::string& version, const std::string& app, const std::string& os,
                        const std::string& arch, const std::string& channel);

// Whether a listed build is the one wanted.
bool sameBuild(const Json& build, const std::string& type, const std::string& version,
               const std::string& app, const std::string& os, const std::string& arch,
               const std::string& channel);

}  // namespace gantrix
