// The deploy key and the two service URLs, turned into a ready Client.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "net/client.h"
#include "run/context.h"

namespace gantrix {

// Every handler that talks to the service calls this once, after its own
// local checks: it may read standard input. The client retries API requests
// (retry lines on the progress stream), traces exchanges with --verbose and
// sends only reads with --dry-run. With a CA file (--ca-file, KORVANE_CA_FILE,
// CURL_CA_BUNDLE, SSL_CERT_FILE) only its certificates are trusted.
net::Client deployClient(Context& context);

// --secret-stdin, else the secret setting (warning when given as an option).
std::string resolveSecret(Context& context);

// The first line of the stream, at most 4096 bytes, trimmed.
std::string readSecret(std::istream& in);

// Throws a usage error unless the file can be read and holds a PEM
// certificate: a CA file that cannot work fails before any request.
void checkCAFile(const std::string& path);

// A warning on `err` when the API URL was moved away from its default but the
// upload URL was not: uploads would still reach the default upload service.
void warnAboutUploadURL(std::ostream& err, std::string_view apiURL, std::string_view uploadURL);

// Throws a usage error unless the URL is https, or http on a loopback host.
void checkServiceURL(std::string_view url);

}  // namespace gantrix
