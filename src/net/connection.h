// One libcurl easy handle, reused for every request of a Client so kept-alive
// connections (and TLS sessions) carry over from one request to the next. It
// performs single HTTP exchanges; redirects are the caller's business.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "net/client.h"

namespace gantrix::net {

struct Exchange {
  std::string method;
  std::string url;
  Headers headers;             // complete: nothing is added but Host and framing
  BodySource* body = nullptr;  // sent from its current position with its size
};

struct Reply {
  int status = 0;
  std::string body;       // decoded; empty for a redirect that will be followed
  std::string location;   // the absolute redirect target of a 3xx reply, if any
  bool tooLarge = false;  // the body passed kMaxReplyBytes; reading stopped there
  // Set when no usable reply arrived: the transport's own words.
  std::optional<std::string> failure;
  bool failedWhileReading = false;  // the failure came after the reply's headers
  // The failure came before a connection existed (refused, name not
  // resolved): the server cannot have seen the request.
  bool neverReached = false;
  // The failure is the certificate, the TLS versions or the proxy setting, not
  // the moment: the same request would meet it again.
  bool lasting = false;
  std::string retryAfter;  // the final reply's Retry-After value, if any
  std::string requestID;   // the final reply's X-Request-Id value, if any
  int64_t bytesSent = 0;   // of the request body
  int64_t bytesReceived = 0;
  std::chrono::milliseconds duration{0};
};

// Reply bodies are read whole into memory, so their size is capped.
constexpr size_t kMaxReplyBytes = 8 * 1024 * 1024;

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Reply perform(const Exchange& exchange);

  // How long the reply's headers may take once the request is sent.
  void setHeaderTimeout(std::chrono::milliseconds timeout) { headerTimeout_ = timeout; }
  // How long a transfer may stay below 1 KB/s (a silent or trickling
  // server) before it fails; whole seconds, at least 1. The wait for the
  // reply to a request whose body is out has the header time-out instead.
  void setStallTime(std::chrono::seconds time) {
    stallTime_ = std::max(time, std::chrono::seconds(1));
  }
  // The PEM file of the only CAs to trust; empty: the system's.
  void setCAFile(std::string path) { caFile_ = std::move(path); }

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::chrono::milliseconds headerTimeout_{std::chrono::seconds(600)};
  std::chrono::seconds stallTime_{60};
  std::string caFile_;
};

}  // namespace gantrix::net
