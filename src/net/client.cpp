#include "net/client.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <optional>
#include <ostream>
#include <variant>

#include <fmt/format.h>

#include "core/error.h"
#include "core/version.h"
#include "net/connection.h"
#include "net/exchange_trace.h"
#include "net/header_name.h"
#include "net/proxy.h"
#include "net/redirect.h"
#include "net/reply.h"
#include "net/retry_after.h"
#include "net/service_error.h"
#include "net/string_body.h"
#include "net/url.h"
#include "text/value_text.h"

namespace gantrix::net {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// White space trimmed from both ends and every trailing "/" removed, so paths
// can be appended as they are written ("/tool/media").
std::string baseURLOf(std::string_view url) {
  while (!url.empty() && isSpace(url.front())) url.remove_prefix(1);
  while (!url.empty() && isSpace(url.back())) url.remove_suffix(1);
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  // " api// " gives "api"; a URL of nothing but white space, or nothing but slashes, gives an
  // empty string.
  return std::string(url);
}

// Takes an unsigned char because isalnum is undefined for the negative values a plain char can
// hold.
bool tokenChar(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A line break in a header would end it and start another of the sender's
// choosing; a token from the environment must not be able to do that.
void checkHeader(const std::string& name, const std::string& value) {
  // The empty name needs its own test, since all_of is true for an empty range.
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
        return tokenChar(static_cast<unsigned char>(c));
      })) {
    throw usageError("invalid header name " + quoted(name));
  }
  // The explicit length 3 keeps the NUL in the set; built from the literal alone, the view would
  // end before it. The message names the header but leaves out its value, which may be a key.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    throw usageError("invalid value for the " + name + " header");
  }
}

// Ours first, then the caller's; a caller's header replaces ours of the same
// name in place.
Headers requestHeaders(const std::string& accessToken, const std::string& secretKey,
                       const Headers& extra) {
  Headers headers = {{"X-Access-Token", accessToken},
                     {"X-Secret-Key", secretKey},
                     {"Accept", "application/json"},
                     {"User-Agent", std::string("gantrix/") + kVersion}};
  // Only the value is replaced, so our spelling and position stay: a caller's "accept" is sent as
  // "Accept". Of two extra headers with the same name the later one wins, because the first is
  // already in the list by then.
  for (const auto& header : extra) {
    auto same = std::find_if(headers.begin(), headers.end(), [&](const auto& ours) {
      return sameHeaderName(ours.first, header.first);
    });
    if (same != headers.end())
      same->second = header.second;
    else
      headers.push_back(header);
  }
  // Checked after the merge, so one pass covers the two keys as well as the caller's headers,
  // before any request is made.
  for (const auto& [name, value] : headers) checkHeader(name, value);
  return headers;
}

// A body that reports how much of it the transport has read: with libcurl's
// small send buffer, that is what has gone out.
class CountedBody final : public BodySource {
 public:
  // Keeps references only: the wrapped body and the observer must both outlive this object.
  CountedBody(BodySource& inner, const SendProgress& report) : inner_(inner), report_(report) {}
  int64_t size() const override { return inner_.size(); }
  size_t read(char* buffer, size_t capacity) override {
    size_t count = inner_.read(buffer, capacity);
    read_ += static_cast<int64_t>(count);
    // Reports the running total, not the step: a 40-byte body read 16 bytes at a time reports 16,
    // 32, 40.
    report_(read_, inner_.size());
    return count;
  }
  // sendChain rewinds before each request, so the observer hears 0 before the first byte is read.
  void rewind() override {
    inner_.rewind();
    read_ = 0;
    report_(0, inner_.size());
  }

 private:
  BodySource& inner_;
  const SendProgress& report_;
  int64_t read_ = 0;
};

// Compares exact case: "get" is not a read here, and a read-only client refuses it.
bool isRead(std::string_view method) {
  return method == "GET" || method == "HEAD";
}

// Sending one of these twice leaves the service as sending it once did.
bool isIdempotent(std::string_view method) {
  return isRead(method) || method == "PUT" || method == "DELETE";
}

// The reply's service error, carrying the wait its Retry-After asked for,
// its message scrubbed of the secrets: a store may repeat the key it refuses.
Json replyDataOf(const Reply& reply, const std::vector<std::string>& secrets) {
  try {
    return replyData(reply.status, reply.body);
  } catch (const Error& error) {
    if (!error.isService()) throw;
    ServiceFailure failure = error.service();
    failure.message = scrubSecrets(std::move(failure.message), secrets);
    if (!reply.retryAfter.empty())
      failure.retryAfter = retryAfterSeconds(reply.retryAfter, std::time(nullptr));
    throw Error(std::move(failure), scrubSecrets(error.text(), secrets));
  }
}

}  // namespace

struct Client::Impl {
  std::string baseURL;
  std::string uploadURL;
  std::string accessToken;
  std::string secretKey;
  // What no message may show: the secret, the token and the proxy's
  // credentials, in that order.
  std::vector<std::string> secrets;
  Connection connection;
  std::ostream* progress = nullptr;  // retries are on when set
  Pause pause;
  std::ostream* trace = nullptr;
  bool readOnly = false;

  // The failure as the user may see it: the URL without credentials or query,
  // the text without the deploy key.
  Error networkFailure(std::string_view method, std::string_view url,
                       std::string_view cause) const {
    return networkError(
        scrubSecrets(fmt::format("{} {}: {}", method, redactURL(url), cause), secrets));
  }

  Error transportFailure(std::string_view method, std::string_view url, const Reply& reply) const {
    if (reply.failedWhileReading) {
      return networkError(scrubSecrets("reading the response: " + *reply.failure, secrets));
    }
    Error failure = networkFailure(method, url, *reply.failure);
    return reply.lasting ? failure.lasting() : failure;
  }

  // One request and the redirects it leads to. `neverReached` tells, after a
  // failure, whether the last request cannot have reached the server.
  Json sendChain(std::string_view method, std::string_view url, BodySource* body,
                 const Headers& headers, bool& neverReached);
};

Client::Client(std::string_view baseURL, std::string accessToken, std::string secretKey)
    : impl_(std::make_unique<Impl>()) {
  impl_->baseURL = baseURLOf(baseURL);
  impl_->accessToken = std::move(accessToken);
  impl_->secretKey = std::move(secretKey);
  impl_->secrets = {impl_->secretKey, impl_->accessToken};
  for (std::string& secret : proxySecrets()) impl_->secrets.push_back(std::move(secret));
}

// Defined here, where Impl is complete, as unique_ptr needs to destroy it. A moved-from client
// holds no Impl, so it may only be destroyed or assigned to.
Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

void Client::setUploadURL(std::string_view uploadURL) {
  impl_->uploadURL = baseURLOf(uploadURL);
}

void Client::setCAFile(std::string path) {
  impl_->connection.setCAFile(std::move(path));
}

// Keeps the stream's address, so the stream must outlive the client's requests; the same holds for
// setTrace.
void Client::setRetry(std::ostream& progress, Pause pause) {
  impl_->progress = &progress;
  impl_->pause = std::move(pause);
}

void Client::setTrace(std::ostream& trace) {
  impl_->trace = &trace;
}

void Client::setStallTime(std::chrono::seconds time) {
  impl_->connection.setStallTime(time);
}

void Client::setReadOnly() {
  impl_->readOnly = true;
}

std::string Client::buildURL(std::string_view target) const {
  if (target.starts_with("http://") || target.starts_with("https://")) return std::string(target);
  // The base has no trailing slash, so the target must bring its own: "api" and "media" would join
  // as "apimedia".
  return impl_->baseURL + std::string(target);
}

// Unlike buildURL, appends whatever it is given, an absolute URL included.
std::string Client::filesURL(std::string_view path) const {
  const std::string& base = impl_->uploadURL.empty() ? impl_->baseURL : impl_->uploadURL;
  return base + std::string(path);
}

Json Client::getJSON(std::string_view target) {
  return sendJSON("GET", target, nullptr);
}

Json Client::postJSON(std::string_view target, const Json& value) {
  return sendJSON("POST", target, &value);
}

Json Client::putJSON(std::string_view target, const Json& value) {
  return sendJSON("PUT", target, &value);
}

Json Client::Delete(std::string_view target) {
  return sendJSON("DELETE", target, nullptr);
}

Json Client::sendJSON(std::string_view method, std::string_view target, const Json* value) {
  std::string url = buildURL(target);
  std::optional<StringBody> body;
  Headers headers;
  if (value != nullptr) {
    try {
      body.emplace(writeJSON(*value));
    } catch (const Error& error) {
      throw error.wrapped("failed to encode the request: ");
    }
    headers = {{"Content-Type", "application/json"}};
  }
  BodySource* source = body ? &*body : nullptr;
  if (impl_->progress == nullptr) return send(method, url, source, headers);
  bool neverReached = false;
  auto attempt = [&] { return impl_->sendChain(method, url, source, headers, neverReached); };
  RetryTest retryable;  // the usual test
  if (!isIdempotent(method))
    retryable = [&neverReached](const Error& error) { return neverReached && shouldRetry(error); };
  // A path may hold anything, the key included; the label is shown.
  std::string label = scrubSecrets(fmt::format("{} {}", method, redactURL(url)), impl_->secrets);
  return withRetry(*impl_->progress, label, attempt, impl_->pause, retryable);
}

Json Client::postForm(std::string_view url, const FormValues& values) {
  StringBody body(formEncode(values));
  return send("POST", url, &body, {{"Content-Type", "application/x-www-form-urlencoded"}});
}

Json Client::send(std::string_view method, std::string_view url, BodySource* body,
                  const Headers& headers, const SendProgress& sent) {
  std::optional<CountedBody> counted;
  if (body != nullptr && sent) body = &counted.emplace(*body, sent);
  bool neverReached = false;
  return impl_->sendChain(method, url, body, headers, neverReached);
}

Json Client::Impl::sendChain(std::string_view method, std::string_view url, BodySource* body,
                             const Headers& headers, bool& neverReached) {
  if (readOnly && !isRead(method))
    throw plainError(fmt::format("refusing to send {} {} in a run that changes nothing", method,
                                 redactURL(url)));
  std::variant<URLParts, std::string> parsed = parseURL(url);
  if (const auto* complaint = std::get_if<std::string>(&parsed)) {
    throw usageError(fmt::format("invalid URL {}: {}", redactURL(url), *complaint));
  }
  const URLParts first = std::get<URLParts>(parsed);
  const Headers original = requestHeaders(accessToken, secretKey, headers);
  Exchange exchange{std::string(method), std::string(url), original, body};
  for (int sent = 1;; ++sent) {
    // Every request of a chain, and every retry of a caller, starts the body
    // from its first byte.
    if (exchange.body != nullptr) exchange.body->rewind();
    Reply reply = connection.perform(exchange);
    if (trace)
      *trace << scrubSecrets(exchangeTraceLine(exchange.method, exchange.url, reply), secrets)
             << '\n'
             << std::flush;
    neverReached = reply.neverReached;
    if (reply.failure) throw transportFailure(method, exchange.url, reply);
    // The same request would bring the same reply; retrying cannot shrink it.
    if (reply.tooLarge) throw apiError(reply.status, 0, "response is larger than 8 MB").lasting();
    if (reply.location.empty()) return replyDataOf(reply, secrets);

    std::variant<URLParts, std::string> target = parseURL(reply.location);
    if (const auto* complaint = std::get_if<std::string>(&target)) {
      throw networkFailure(method, exchange.url, "invalid redirect location: " + *complaint)
          .lasting();
    }
    const URLParts& next = std::get<URLParts>(target);
    if (auto refusal = refuseRedirect(sent, first, next)) {
      throw networkFailure(method, exchange.url, *refusal).lasting();  // a loop loops again
    }
    RedirectStep step = redirectStep(reply.status, exchange.method);
    if (!step.keepBody) exchange.body = nullptr;
    exchange.headers = redirectHeaders(original, first, next, exchange.body != nullptr);
    exchange.method = step.method;
    exchange.url = reply.location;
  }
}

}  // namespace gantrix::net
