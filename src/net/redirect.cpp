/*
 * Decides whether a redirect may be followed and what the next request looks like. The functions
 * keep no state: the caller passes in the chain's first URL, its original headers and the count of
 * requests sent.
 */
#include "net/redirect.h"

#include <algorithm>
#include <cctype>

#include "net/header_name.h"

namespace gantrix::net {
namespace {

bool keyHeader(std::string_view name) {
  return sameHeaderName(name, "X-Access-Token") || sameHeaderName(name, "X-Secret-Key") ||
         sameHeaderName(name, "Authorization");
}

// The host with its port, in lower case: what decides whether the key may go
// along to the next request.
std::string hostKey(const URLParts& url) {
  std::string key = url.host;
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The port is compared as text, so an empty port and a written-out 443 count as different hosts.
  return url.port.empty() ? key : key + ":" + url.port;
}

}  // namespace

std::optional<std::string> refuseRedirect(int sent, const URLParts& first, const URLParts& next) {
  // With 10 requests sent, the eleventh is refused.
  if (sent >= kMaxRedirectChain) {
    return "stopped after " + std::to_string(kMaxRedirectChain) + " redirects";
  }
  // Measured against the first request's scheme; a chain that began on http may continue on
  // either.
  if (first.scheme == "https" && next.scheme != "https") {
    return "refusing redirect from https to " + next.scheme;
  }
  return std::nullopt;
}

RedirectStep redirectStep(int status, std::string_view method) {
  if (status == 307 || status == 308) return {std::string(method), true};
  return {method == "HEAD" ? "HEAD" : "GET", false};
}

Headers redirectHeaders(const Headers& original, const URLParts& first, const URLParts& next,
                        bool keepBody) {
  bool sameHost = hostKey(first) == hostKey(next);
  Headers headers;
  for (const auto& header : original) {
    // Filtering starts from the original headers, so a chain that returns to the first host
    // carries the key again.
    if (!sameHost && keyHeader(header.first)) continue;
    if (!keepBody && sameHeaderName(header.first, "Content-Type")) continue;
    headers.push_back(header);
  }
  return headers;
}

}  // namespace gantrix::net
