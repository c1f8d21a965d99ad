// The deploy key and the two service URLs, turned into a ready Client.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "net/client.h"
#include "run/context.h"

namespace gantrix {

// Whether a run sends anything to the upload service (build files, symbols,
// lobby packs); only then does the upload URL concern it.
enum class UploadService { unused, used };

// Every handler that talks to the service calls this once, after its own
// local checks: it may read standard input. The client retries API requests
// (retry lines on the progress stream), traces exchanges with --verbose and
// sends only reads with --dry-run. With a CA file (--ca-file, KORVANE_CA_FILE,
// CURL_CA_BUNDLE, SSL_CERT_FILE) only its certificates are trusted.
net::Client deployClient(Context& context, UploadService uploads = UploadService::unused);

// --secret-stdin, else the secret setting (warning when given as an option).
std::string resolveSecret(Context& context);

// The first line of the stream, at most 4096 bytes, trimmed.
std::string readSecret(std::istream& in);

// Throws a usage error unless the file can be read and holds a PEM
// certificate: a CA file that cannot work fails before any request.
void checkCAFile(const std::string& path);

// A warning on `err` when the API URL was moved away from its default but the
// upload URL was not: uploads would still reach the default upload service.
// The API URL is shown as errors show URLs: trimmed, without user
// information or query, and without the deploy key (`secrets`).
void warnAboutUploadURL(std::ostream& err, std::string_view apiURL, std::string_view uploadURL,
                        const std::vector<std::string>& secrets);

// Throws a usage error unless the URL is https, or http on a loopback host.
// The message shows the URL as shownURL gives it.
void checkServiceURL(std::string_view url);

}  // namespace gantrix
