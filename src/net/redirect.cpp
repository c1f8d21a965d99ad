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

}  // namespace

std::optional<std::string> refuseRedirect(int sent, const UrlParts& first, const UrlParts& next) {
  if (sent >= kMaxRedirectChain) {
    return "stopped after " + std::to_string(kMaxRedirectChain) + " redirects";
  }
  if (first.scheme == "https" && next.scheme != "https") {
    return "refusing redirect from https to " + next.scheme;
  }
  return std::nullopt;
}

RedirectStep redirectStep(int status, std::string_view method) {
  if (status == 307 || status == 308) return {std::string(method), true};
  return {method == "HEAD" ? "HEAD" : "GET", false};
}

Headers redirectHeaders(const Headers& original, const UrlParts& first, const UrlParts& next,
                        bool keepBody) {
  // Both parts are lower case already, so this compares without letter case.
  bool sameHost = first.hostPort == next.hostPort;
  Headers headers;
  for (const auto& header : original) {
    if (!sameHost && keyHeader(header.first)) continue;
    if (!keepBody && sameHeaderName(header.first, "Content-Type")) continue;
    headers.push_back(header);
  }
  return headers;
}

}  // namespace gantrix::net
