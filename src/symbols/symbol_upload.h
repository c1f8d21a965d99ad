// Sends the Breakpad symbols of one build to the upload service.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "net/client.h"
#include "net/retry.h"
#include "text/json.h"

namespace gantrix {

// Checks the build uid, prepares the symbol path (prepareSymbols), checksums
// it and posts it to /tool/upload/symbols with retries, printing the
// "Uploading ..." line and any retry lines on `progress`. Gives the reply's
// data as it came. A temporary archive is gone when this returns or throws.
// `sent`, when set, is told the bytes sent.
Json uploadSymbols(net::Client& client, std::ostream& progress, std::string_view buildID,
                   const std::string& symbolPath, const net::Pause& pause,
                   const net::SendProgress& sent = {});

// The build uid as it is sent: white space trimmed, lower case.
std::string normalizedBuildID(std::string_view buildID);

}  // namespace gantrix
