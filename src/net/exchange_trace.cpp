#include "net/exchange_trace.h"

#include <fmt/format.h>

#include "net/client.h"
#include "text/terminal_text.h"

namespace gantrix::net {

std::string exchangeTraceLine(std::string_view method, std::string_view url, const Reply& reply) {
  std::string outcome = reply.failure ? "failed" : std::to_string(reply.status);
  std::string line =
      fmt::format("HTTP {} {} {} (sent {} B, received {} B, {} ms", method, redactURL(url), outcome,
                  reply.bytesSent, reply.bytesReceived, reply.duration.count());
  // The id comes from the service: escaped like all its text, so it can
  // neither drive the terminal nor forge a line.
  if (!reply.requestID.empty()) line += ", request id " + terminalText(reply.requestID);
  return line + ")";
}

}  // namespace gantrix::net
