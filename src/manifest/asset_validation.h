// The whole local validation of a manifest's asset. Both operations
// normalise the record in place, so that what is sent is what was checked,
// and pass a record they have already passed unchanged.
#pragma once

#include "manifest/manifest.h"

namespace gantrix {

// Field limits, app, engine version, each platform entry (os required, arch
// x86_64 and channel stable by default), the top-level os when set, and the
// number of gallery images. Throws the first failure as a usage error.
void validateBuildAsset(BuildAsset& asset);

// Version length, app, engine version, then os, arch and channel as given.
void validateFilesAsset(FilesAsset& asset);

}  // namespace gantrix
