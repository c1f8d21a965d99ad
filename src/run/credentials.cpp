/*
 * Gathers the deploy key and service URLs from options, environment and standard input, checks
 * them and configures a Client with them. deployClient drives the rest: it resolves the secret,
 * refuses missing keys, checks the URLs and CA file, warns about a mismatched upload URL and only
 * then builds the client. Problems in what the user supplied are thrown as usage errors. Text that
 * shows a configured URL is scrubbed of the key before deployClient lets it out.
 */
#include "run/credentials.h"

#include <istream>
#include <ostream>
#include <variant>

#include <fmt/format.h>

#include "core/error.h"
#include "net/url.h"
#include "sys/file_text.h"
#include "sys/loopback_address.h"
#include "text/secret_scrub.h"
#include "text/trim.h"

namespace gantrix {
namespace {

constexpr size_t kSecretLimit = 4096;

}  // namespace

std::string readSecret(std::istream& in) {
  std::string line;
  char c = 0;
  // The size is tested before reading, so nothing past the limit is consumed: of a 5000-byte line
  // the first 4096 bytes are kept and the rest stays in the stream.
  while (line.size() < kSecretLimit && in.get(c)) {
    line += c;
    if (c == '\n') break;
  }
  // Plain end of input does not set bad(), so a last line without a line break is accepted and
  // empty input gives an empty secret, which deployClient reports as missing.
  if (in.bad()) throw plainError("failed to read secret from stdin: read error");
  return std::string(trimSpace(line));
}

std::string resolveSecret(Context& context) {
  // Takes precedence over --secret, and then no warning is printed.
  if (context.options().boolean("secret-stdin")) return readSecret(context.in());
  if (context.options().changed("secret")) {
    context.err() << "Warning: --secret is visible in the process list and shell history. Use "
                     "KORVANE_SECRET_KEY or --secret-stdin.\n";
    context.err().flush();
  }
  return std::string(trimSpace(context.settings().get("secret")));
}

void checkServiceURL(std::string_view url) {
  std::string shown = net::shownURL(url);
  auto parsed = net::parseURL(trimSpace(url));
  // Points into `parsed`, which must stay alive while the parts are read.
  const auto* parts = std::get_if<net::URLParts>(&parsed);
  if (parts == nullptr) throw usageError(fmt::format("service URL {} is not a valid URL", shown));
  if (parts->hasUserInfo)
    throw usageError(fmt::format("service URL {} must not contain credentials", shown));
  // Every path is appended to the base URL: after a query it would be query.
  if (parts->hasQuery)
    throw usageError(fmt::format("service URL {} has a query; service URLs take no query", shown));
  if (parts->scheme == "https") return;
  if (parts->scheme == "http" && (parts->host == "localhost" || isLoopbackAddress(parts->host)))
    return;
  throw usageError(
      fmt::format("service URL {} must use https (http is only allowed for localhost)", shown));
}

void checkCAFile(const std::string& path) {
  std::string text;
  try {
    text = readFileText(path);
  } catch (const Error& error) {
    // Rethrown so that an unreadable file counts as a usage error, with the cause kept in the
    // message.
    throw usageError(fmt::format("the CA file {} cannot be read: {}", path, error.text()));
  }
  // Without one, every request would fail alike at its TLS handshake.
  if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
    throw usageError(fmt::format("the CA file {} holds no PEM certificate", path));
}

void warnAboutUploadURL(std::ostream& err, std::string_view apiURL, std::string_view uploadURL,
                        const std::vector<std::string>& secrets) {
  // Compared as text after trimming, so even an added trailing slash counts as a changed URL.
  if (trimSpace(apiURL) == kDefaultAPIURL || trimSpace(uploadURL) != kDefaultUploadURL) return;
  err << fmt::format(
             "Warning: the API URL is {} but the upload URL is the default; build files still go "
             "to {}. Set KORVANE_UPLOAD_URL (or --upload) as well.\n",
             scrubSecrets(net::shownURL(apiURL), secrets), kDefaultUploadURL)
      << std::flush;
}

net::Client deployClient(Context& context, UploadService uploads) {
  std::string access(trimSpace(context.settings().get("access")));
  // The secret is resolved first so standard input is consumed and the
  // --secret warning shows even when the token turns out to be missing.
  std::string secret = resolveSecret(context);
  if (access.empty())
    throw usageError(
        "the deploy key access token is missing: set KORVANE_ACCESS_TOKEN (or --access)");
  if (secret.empty())
    throw usageError(
        "the deploy key secret is missing: set KORVANE_SECRET_KEY or pipe it with "
        "--secret-stdin");
  std::string apiURL = context.settings().get("url");
  std::string uploadURL = context.settings().get("upload");
  // Both URLs are checked even when the run uploads nothing.
  try {
    checkServiceURL(apiURL);
    checkServiceURL(uploadURL);
  } catch (const Error& error) {
    // The URL shown may hold the key in its path.
    throw usageError(scrubSecrets(error.text(), {secret, access}));
  }
  std::string caFile = context.settings().get("ca-file");
  if (!caFile.empty()) checkCAFile(caFile);
  if (uploads == UploadService::used)
    warnAboutUploadURL(context.err(), apiURL, uploadURL, {secret, access});
  // The key strings are moved from here, so whatever needs them for scrubbing has to come earlier.
  net::Client client(apiURL, std::move(access), std::move(secret));
  client.setUploadURL(uploadURL);
  if (!caFile.empty()) client.setCAFile(caFile);
  // The stream belongs to the context, so the context should outlive the client's use.
  client.setRetry(context.progress(), context.retryPause());
  client.setStallTime(context.settings().stallTime());
  if (context.verbose()) client.setTrace(context.err());
  if (context.dryRun()) client.setReadOnly();
  return client;
}

}  // namespace gantrix
