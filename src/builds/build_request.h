// The bodies of POST /tool/upload/build: the build command's, with the
// manifest's texts and changelog, and addfiles', named after the platform.
#pragma once

#include "manifest/manifest.h"
#include "text/json.h"

namespace gantrix {

// One platform's build from a build.yml; os, arch and channel only when the
// platform has an OS. Keys in sorted order.
Json buildRequestBody(const BuildAsset& asset, const PlatformSpec& platform);

// The platform build of an addfiles.yml, titled "<version> <os>/<arch>".
// Keys in sorted order.
Json filesBuildBody(const FilesAsset& asset);

}  // namespace gantrix
