#include <gtest/gtest.h>

#include "net/exchange_trace.h"

namespace gantrix::net {
namespace {

TEST(ExchangeTraceTest, OneLineWithoutQueryCredentialsOrServiceControls) {
  Reply ok{.status = 201,
           .requestID = "r-7",
           .bytesSent = 42,
           .bytesReceived = 312,
           .duration = std::chrono::milliseconds(9)};
  Reply failed = ok;
  failed.failure = "Connection refused";
  failed.requestID = "";
  Reply forged = ok;
  forged.requestID = "x\r\nHTTP DELETE http://evil 200";
  Reply hostile = ok;
  hostile.requestID = "\x1b]0;pwned\x07\x1b[2J";
  struct Case {
    const char* url;
    const Reply& reply;
    std::string want;
  };
  const Case cases[] = {
      {"https://store.test/api/v1/tool/builds?version=1.2&app=", ok,
       "HTTP POST https://store.test/api/v1/tool/builds 201 (sent 42 B, received 312 B, 9 ms, "
       "request id r-7)"},
      {"https://user:pass@store.test/api/v1/tool/media", failed,
       "HTTP POST https://store.test/api/v1/tool/media failed (sent 42 B, received 312 B, 9 ms)"},
      {"https://store.test/x", forged,
       R"(HTTP POST https://store.test/x 201 (sent 42 B, received 312 B, 9 ms, request id x\r\nHTTP DELETE http://evil 200))"},
      {"https://store.test/x", hostile,
       R"(HTTP POST https://store.test/x 201 (sent 42 B, received 312 B, 9 ms, request id \x1b]0;pwned\x07\x1b[2J))"},
  };
  for (const Case& c : cases) EXPECT_EQ(exchangeTraceLine("POST", c.url, c.reply), c.want);
}

}  // namespace
}  // namespace gantrix::net
