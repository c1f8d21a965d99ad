// The pieces of an absolute URL, as libcurl's parser reads them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gantrix::net {

struct URLParts {
  std::string scheme;  // lower case
  bool hasUserInfo = false;
  std::string host;  // as written; an IPv6 literal keeps its brackets
  std::string port;  // empty when the URL names none
};

// Nothing when the text is not an absolute URL with a scheme and a host.
std::optional<URLParts> parseURL(std::string_view text);

}  // namespace gantrix::net
