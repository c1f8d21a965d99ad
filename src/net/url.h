// The pieces of an absolute URL, as libcurl's parser reads them, so that what
// we decide on matches what libcurl will request.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace gantrix::net {

struct URLParts {
  std::string scheme;  // lower case
  std::string host;    // as written; an IPv6 literal keeps its brackets
  std::string port;    // empty when the URL names none
  bool hasUserInfo = false;
  bool hasQuery = false;  // a "?" before any fragment, even with nothing after it
};

// The parts of an absolute URL with a scheme and a host written after "//",
// or the reason the text is not one.
std::variant<URLParts, std::string> parseURL(std::string_view text);

}  // namespace gantrix::net
