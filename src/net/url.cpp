// URL parsing and the texts that are safe to show: URLs without credentials or
// query, transport errors without the deploy key.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "net/client.h"
#include "net/url.h"
#include "net/url_parts.h"

namespace gantrix::net {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlStringDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// One part of the parsed URL, empty when the URL has none.
std::string part(CURLU* url, CURLUPart which) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || raw == nullptr) return "";
  std::unique_ptr<char, CurlStringDeleter> owned(raw);
  return raw;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// libcurl reports an empty path as "/"; a base URL like http://host:8080
// should be shown as it was written.
bool hasPath(std::string_view url) {
  size_t authority = url.find("://");
  if (authority == std::string_view::npos) return true;
  size_t end = url.find_first_of("/?#", authority + 3);
  return end != std::string_view::npos && url[end] == '/';
}

}  // namespace

std::variant<UrlParts, std::string> parseUrl(std::string_view url) {
  UrlHandle handle(curl_url());
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0);
  if (code != CURLUE_OK) return std::string(curl_url_strerror(code));
  UrlParts parts{lowered(part(handle.get(), CURLUPART_SCHEME)),
                 lowered(part(handle.get(), CURLUPART_HOST))};
  std::string port = part(handle.get(), CURLUPART_PORT);
  if (!port.empty()) parts.hostPort += ":" + port;
  return parts;
}

std::optional<URLParts> parseURL(std::string_view text) {
  UrlHandle handle(curl_url());
  if (curl_url_set(handle.get(), CURLUPART_URL, std::string(text).c_str(),
                   CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  CURLU* h = handle.get();
  URLParts parts;
  parts.scheme = lowered(part(h, CURLUPART_SCHEME));
  parts.host = part(h, CURLUPART_HOST);
  parts.port = part(h, CURLUPART_PORT);
  parts.hasUserInfo = !part(h, CURLUPART_USER).empty() || !part(h, CURLUPART_PASSWORD).empty();
  if (parts.scheme.empty() || parts.host.empty()) return std::nullopt;
  return parts;
}

std::string redactURL(std::string_view url) {
  if (url.empty()) return "";
  UrlHandle handle(curl_url());
  if (curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(),
                   CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return "(invalid URL)";
  }
  CURLU* h = handle.get();
  std::string out = part(h, CURLUPART_SCHEME) + "://" + part(h, CURLUPART_HOST);
  std::string port = part(h, CURLUPART_PORT);
  if (!port.empty()) out += ":" + port;
  if (hasPath(url)) out += part(h, CURLUPART_PATH);
  std::string fragment = part(h, CURLUPART_FRAGMENT);
  if (!fragment.empty()) out += "#" + fragment;
  return out;
}

std::string scrubSecrets(std::string text, const std::vector<std::string>& secrets) {
  constexpr std::string_view kRedacted = "[redacted]";
  for (const std::string& secret : secrets) {
    // Very short secrets would blank out ordinary words of the message.
    if (secret.size() <= 3) continue;
    for (size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + kRedacted.size())) {
      text.replace(at, secret.size(), kRedacted);
    }
  }
  return text;
}

}  // namespace gantrix::net
