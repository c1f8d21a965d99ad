// URL parsing and the URL text that is safe to show: without credentials or
// query.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <variant>

#include "net/client.h"
#include "net/url.h"
#include "text/trim.h"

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

// True when the text names a host between its "//" and the path, query or
// fragment, past any user information and port.
bool writtenHost(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || url.substr(colon + 1, 2) != "//") return false;
  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') return authority.size() > 2;
  return !authority.substr(0, authority.find(':')).empty();
}

}  // namespace

std::variant<URLParts, std::string> parseURL(std::string_view text) {
  UrlHandle handle(curl_url());
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, std::string(text).c_str(),
                                CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) return std::string(curl_url_strerror(code));
  // libcurl reads "https:///api" as the host "api"; a URL must name its host.
  if (!writtenHost(text)) return std::string("No host part in the URL");
  CURLU* h = handle.get();
  URLParts parts;
  parts.scheme = lowered(part(h, CURLUPART_SCHEME));
  parts.host = part(h, CURLUPART_HOST);
  parts.port = part(h, CURLUPART_PORT);
  parts.hasUserInfo = !part(h, CURLUPART_USER).empty() || !part(h, CURLUPART_PASSWORD).empty();
  // Even a bare "?" ends the path: whatever is appended after it is query.
  parts.hasQuery = text.substr(0, text.find('#')).find('?') != std::string_view::npos;
  return parts;
}

std::string redactURL(std::string_view url) {
  if (url.empty()) return "";
  if (std::holds_alternative<std::string>(parseURL(url))) return "(invalid URL)";
  UrlHandle handle(curl_url());
  CURLU* h = handle.get();
  curl_url_set(h, CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME);
  std::string out = part(h, CURLUPART_SCHEME) + "://" + part(h, CURLUPART_HOST);
  std::string port = part(h, CURLUPART_PORT);
  if (!port.empty()) out += ":" + port;
  if (hasPath(url)) out += part(h, CURLUPART_PATH);
  std::string fragment = part(h, CURLUPART_FRAGMENT);
  if (!fragment.empty()) out += "#" + fragment;
  return out;
}

std::string shownURL(std::string_view url) {
  std::string text(trimSpace(url));
  if (std::holds_alternative<URLParts>(parseURL(text))) return redactURL(text);
  size_t query = text.find('?');
  if (query != std::string::npos) text.erase(query, text.find('#', query) - query);
  size_t slashes = text.find("//");
  size_t authority = slashes == std::string::npos ? 0 : slashes + 2;
  size_t at = text.rfind('@', text.find('#'));
  if (at != std::string::npos && at >= authority) text.erase(authority, at + 1 - authority);
  return text;
}

}  // namespace gantrix::net
