// Faults that tests ask for: rules that make chosen requests fail in chosen
// ways (an error reply, odd bytes, a dropped connection, a redirect, a delay).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.h"

namespace devstore {

struct FaultRule {
  // Which requests: the method (empty: any) and the path, exact or, ending
  // in "*", a prefix. The first `skip` matches pass; then it applies `times`
  // times (0: forever).
  std::string method;
  std::string path;
  int64_t skip = 0;
  int64_t times = 1;

  // What it does, at most one of: drop the connection (at once, or after
  // `dropAfterBytes` bytes of the body), redirect, answer raw bytes (a
  // success envelope around "reply_data" is read into these), answer an
  // envelope error, expire a session. With none of them the request is
  // served as usual.
  bool drop = false;
  int64_t dropAfterBytes = -1;  // -1: at once
  std::string redirect;
  int redirectStatus = 302;
  std::optional<std::string> body;
  std::string contentType = "text/plain; charset=utf-8";
  std::optional<int> status;
  int64_t code = 0;
  std::string message;
  Json data;
  // Or: expire the upload session the request names (X-Upload-Session-ID)
  // just before it is served, as if it had timed out, so the request meets
  // an expired session.
  bool expireSession = false;

  // Applied to whatever is answered.
  bool gzip = false;
  int64_t delayMs = 0;
  std::vector<std::pair<std::string, std::string>> headers;

  Json source;  // the rule as it was posted, for listing

  bool matches(std::string_view requestMethod, std::string_view requestPath) const;
  bool isError() const { return status.has_value() && !body && redirect.empty(); }
};

// A rule that cannot be used; the text says why.
class FaultError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Reads a rule from its JSON form; throws FaultError.
FaultRule parseFaultRule(const Json& rule);

class FaultList {
 public:
  void add(FaultRule rule);
  void clear();
  // The rules with how often each matched and applied.
  Json list() const;
  // The first rule that matches and still has uses, counted as used.
  std::optional<FaultRule> take(std::string_view method, std::string_view path);

 private:
  struct Entry {
    FaultRule rule;
    int64_t seen = 0;  // matching requests, skipped ones included
    int64_t used = 0;
  };

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace devstore
