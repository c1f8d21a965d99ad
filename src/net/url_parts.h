// The parts of a request URL that the client decides on, read with libcurl's
// own URL parser so the decisions match what libcurl will request.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace gantrix::net {

struct UrlParts {
  std::string scheme;    // lower case
  std::string hostPort;  // host, and ":port" when the URL names one; lower case
};

// The parts of an absolute http(s) or other URL, or the parser's complaint.
std::variant<UrlParts, std::string> parseUrl(std::string_view url);

}  // namespace gantrix::net
