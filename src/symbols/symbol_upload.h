// Sends the Breakpad symbols of one build to the upload service.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "net/client.h"
#include "net/retry.h"
#include "symbols/symbol_files.h"
#include "text/json.h"

namespace gantrix {

// Checks the build uid, checksums the prepared upload (prepareSymbols) when
// its checksum is not known yet and posts it to /tool/upload/symbols with
// retries, printing the "Uploading ..." line and any retry lines on
// `progress`. Gives the reply's data as it came. The temporary archive is
// removed once it is sent; a failure leaves that to its holder. `sent`, when
// set, is told the bytes sent.
Json uploadSymbols(net::Client& client, std::ostream& progress, std::string_view buildID,
                   SymbolUpload& upload, const net::Pause& pause,
                   const net::SendProgress& sent = {});

// The same for a symbol path it prepares after checking the uid. A
// temporary archive is gone when this returns or throws.
Json uploadSymbols(net::Client& client, std::ostream& progress, std::string_view buildID,
                   const std::string& symbolPath, const net::Pause& pause,
                   const net::SendProgress& sent = {});

// The build uid as it is sent: white space trimmed, lower case.
std::string normalizedBuildID(std::string_view buildID);

}  // namespace gantrix
