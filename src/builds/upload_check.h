// addfiles --verify: after the upload, the store's own listing must show the
// build holding a file with the packed archive's checksum. A completion reply
// only says the store took the bytes; this checks it kept them.
#pragma once

#include <string>

#include "manifest/manifest.h"
#include "net/client.h"
#include "run/context.h"

namespace gantrix {

// Reads the build's files from the builds listing until one has `checksum`,
// asking again after 2, 4, 8 and 16 s (30 s in all) while it has not, since a
// store may list a file only once it has stored it. Prints "Verified: the
// build holds {} (sha256 {})". Throws a service error naming what the store
// listed when the file never appears.
void verifyUpload(Context& context, net::Client& client, const FilesAsset& asset,
                  const std::string& buildID, const std::string& checksum);

}  // namespace gantrix
