#include "net/exchange_trace.h"

#include <fmt/format.h>

#include "net/client.h"

namespace gantrix::net {

std::string exchangeTraceLine(std::string_view method, std::string_view url, const Reply& reply) {
  std::string outcome = reply.failure ? "failed" : std::to_string(reply.status);
  std::string line =
      fmt::format("HTTP {} {} {} (sent {} B, received {} B, {} ms", method, redactURL(url), outcome,
                  reply.bytesSent, reply.bytesReceived, reply.duration.count());
  // The id comes from the service; a line break in it must not forge a line.
  if (!reply.requestID.empty() && reply.requestID.find_first_of("\r\n") == std::string::npos)
    line += ", request id " + reply.requestID;
  return line + ")";
}

}  // namespace gantrix::net
