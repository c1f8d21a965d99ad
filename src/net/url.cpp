#include "net/url.h"

#include <memory>

#include <curl/curl.h>

namespace gantrix::net {
namespace {

using URLHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::string part(CURLU* url, CURLUPart which) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, 0) != CURLUE_OK || value == nullptr) return {};
  std::string text(value);
  curl_free(value);
  return text;
}

}  // namespace

std::optional<URLParts> parseURL(std::string_view text) {
  URLHandle url(curl_url(), curl_url_cleanup);
  if (!url) return std::nullopt;
  std::string copy(text);
  if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  URLParts parts;
  parts.scheme = part(url.get(), CURLUPART_SCHEME);
  parts.host = part(url.get(), CURLUPART_HOST);
  parts.port = part(url.get(), CURLUPART_PORT);
  parts.hasUserInfo = !part(url.get(), CURLUPART_USER).empty() ||
                      !part(url.get(), CURLUPART_PASSWORD).empty();
  if (parts.scheme.empty() || parts.host.empty()) return std::nullopt;
  return parts;
}

}  // namespace gantrix::net
