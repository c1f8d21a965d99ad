// The redirect policy: which redirects are followed, with which method, body
// and headers. The client runs its own redirect loop so that this policy, not
// the transport's, decides.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/client.h"
#include "net/url.h"

namespace gantrix::net {

// The longest chain of requests one call may send.
constexpr int kMaxRedirectChain = 10;

// The reason the chain may not go on to `next`, or nothing when it may.
// `sent` counts the requests of the chain sent so far; `first` is its first.
std::optional<std::string> refuseRedirect(int sent, const URLParts& first, const URLParts& next);

struct RedirectStep {
  std::string method;
  bool keepBody;
};

// The method of the next request and whether the body goes along: 301, 302
// and 303 continue as GET without a body (HEAD stays HEAD), 307 and 308 resend
// the same request.
RedirectStep redirectStep(int status, std::string_view method);

// The first request's headers for a request to `next`: without the deploy
// key and any Authorization when the host (with port) is another than the
// first request's, without Content-Type when the body is dropped.
Headers redirectHeaders(const Headers& original, const URLParts& first, const URLParts& next,
                        bool keepBody);

}  // namespace gantrix::net
