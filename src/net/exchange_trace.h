// The --verbose line of one HTTP exchange: what a user debugging a pipeline
// needs to match it with the store's own logs, and nothing secret.
#pragma once

#include <string>
#include <string_view>

#include "net/connection.h"

namespace gantrix::net {

// "HTTP GET <url> 200 (sent 0 B, received 312 B, 4 ms, request id r-7)": the
// URL without credentials or query, "failed" in place of a status when no
// reply arrived; the request id only when the reply named one.
std::string exchangeTraceLine(std::string_view method, std::string_view url, const Reply& reply);

}  // namespace gantrix::net
