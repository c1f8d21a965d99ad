#include "net/proxy.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <variant>

#include "net/url.h"
#include "sys/environment.h"
#include "sys/loopback_address.h"

namespace gantrix::net {
namespace {

// The variables libcurl reads, in either case (it reads HTTP_PROXY only in
// lower case, but a secret there is no less a secret).
constexpr std::string_view kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};

bool isLocalhost(std::string_view host) {
  constexpr std::string_view kName = "localhost";
  return std::equal(host.begin(), host.end(), kName.begin(), kName.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

std::vector<std::string> proxySecrets() {
  std::vector<std::string> secrets;
  for (std::string_view name : kProxyVariables) {
    std::optional<std::string> value = environmentVariable(std::string(name));
    if (!value) continue;
    std::string_view text = *value;
    if (size_t scheme = text.find("://"); scheme != std::string_view::npos)
      text.remove_prefix(scheme + 3);
    // The last "@" ends the user information: a password may hold any of
    // the characters that end a host elsewhere.
    size_t at = text.rfind('@');
    if (at == std::string_view::npos) continue;
    std::string_view userInfo = text.substr(0, at);
    secrets.emplace_back(userInfo);
    if (size_t colon = userInfo.find(':'); colon != std::string_view::npos)
      secrets.emplace_back(userInfo.substr(colon + 1));
  }
  return secrets;
}

bool loopbackTarget(std::string_view url) {
  std::variant<URLParts, std::string> parsed = parseURL(url);
  const auto* parts = std::get_if<URLParts>(&parsed);
  return parts != nullptr && (isLocalhost(parts->host) || isLoopbackAddress(parts->host));
}

}  // namespace gantrix::net
