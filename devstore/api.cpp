/*
 * Takes each request from cpp-httplib through a log entry, an optional fault, the body, a route
 * and the reply, all in Api::handle. Body bytes go through Body::stream, which feeds the
 * BodyRecord before the route's sink, so the log sees what was read whichever route ran. The order
 * matters: the log entry opens first, the body is drained before the reply is sent, and the entry
 * is finished last, except that a dropped request is finished before its connection is cut. Body,
 * BodyRecord and ApiCall live on the stack of handle and refer to the request, so nothing may keep
 * them afterwards.
 */
#include "api.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "body_record.h"
#include "server.h"

namespace devstore {
namespace {

// The path below the API base, or empty when the path is not under it.
std::string routeOf(std::string_view path) {
  // "/api/v1/tool/media" gives "/tool/media". "/api/v10/tool" gives an empty route, because what
  // follows the base must start with a slash.
  if (!path.starts_with(kApiBase)) return "";
  std::string_view rest = path.substr(kApiBase.size());
  return rest.starts_with("/") ? std::string(rest) : "";
}

// The slash in the prefix keeps a route such as "/toolbox" out.
bool isServicePath(std::string_view route) {
  return route == "/tool" || route.starts_with("/tool/");
}

// cpp-httplib insists on parsing a multipart body itself, leniently. To see
// the bytes as sent (framing mistakes included) the reader is shown another
// content type while it runs. The request object is not const where
// cpp-httplib owns it, so changing it here is sound.
class RawBodyView {
 public:
  explicit RawBodyView(const httplib::Request& request)
      : request_(const_cast<httplib::Request&>(request)),
        contentType_(request.get_header_value("Content-Type")),
        replaced_(request.is_multipart_form_data()) {
    // The original type was copied and replaced_ decided in the initialisers, before this line
    // changes the header both depend on. The destructor puts the type back even when the read
    // throws.
    if (replaced_) replaceContentType("application/octet-stream");
  }
  ~RawBodyView() {
    if (replaced_) replaceContentType(contentType_);
  }
  RawBodyView(const RawBodyView&) = delete;
  RawBodyView& operator=(const RawBodyView&) = delete;

 private:
  void replaceContentType(const std::string& value) {
    // The headers are a multimap, so emplace without the erase would leave the old value beside
    // the new one.
    request_.headers.erase("Content-Type");
    request_.headers.emplace("Content-Type", value);
  }

  httplib::Request& request_;
  std::string contentType_;
  bool replaced_;
};

// Both sources hold the request by reference and the first also keeps the reader pointer, so a
// source must not outlive the handler call. The raw view lasts just as long as the read inside it.
Body::Source sourceOf(const httplib::Request& request, const httplib::ContentReader* reader) {
  if (reader) {
    return [reader, &request](const Body::Sink& sink) {
      RawBodyView raw(request);
      return (*reader)([&sink](const char* data, size_t length) { return sink({data, length}); });
    };
  }
  // Methods that cpp-httplib serves without a reader arrive with the body read.
  return [&request](const Body::Sink& sink) { return request.body.empty() || sink(request.body); };
}

// A redirect wins over a fixed body, and a fixed body over a plain error; a body without a status
// is sent as 200. The last branch dereferences the status unchecked, so call this only when
// answersItself is true.
Reply faultReply(const FaultRule& rule) {
  if (!rule.redirect.empty()) {
    Reply reply{rule.redirectStatus, "", "", {{"Location", rule.redirect}}};
    return reply;
  }
  if (rule.body) return {rule.status.value_or(200), rule.contentType, *rule.body, {}};
  std::string message = rule.message.empty() ? statusText(*rule.status) : rule.message;
  return errorReply(*rule.status, rule.code, message, rule.data);
}

bool answersItself(const FaultRule& rule) {
  return !rule.redirect.empty() || rule.body.has_value() || rule.status.has_value();
}

}  // namespace

Body::Body(Source source, BodyRecord& record, int64_t cutAfter)
    : source_(std::move(source)), record_(record), cutAfter_(cutAfter) {}

bool Body::stream(const Sink& sink) {
  // The source runs at most once. Later calls return the first outcome without calling their sink,
  // which lets handle drain after any route.
  if (started_) return complete_;
  started_ = true;
  bool whole = source_([&](std::string_view bytes) {
    // With cutAfter_ 100, 80 bytes read and a chunk of 50, the sink gets 20 bytes and the stream
    // stops. A body of exactly 100 bytes is not cut.
    if (cutAfter_ >= 0 && read_ + static_cast<int64_t>(bytes.size()) > cutAfter_) {
      bytes = bytes.substr(0, static_cast<size_t>(cutAfter_ - read_));
      cut_ = true;
    }
    read_ += static_cast<int64_t>(bytes.size());
    record_.feed(bytes);
    return sink(bytes) && !cut_;
  });
  complete_ = whole && !cut_;
  // A deliberate cut is left out here because handle drops that connection itself.
  if (!complete_ && !cut_) closeAfterReply();
  return complete_;
}

std::optional<std::string> Body::text(size_t limit) {
  std::string text;
  bool tooLarge = false;
  bool whole = stream([&](std::string_view bytes) {
    // The flag sticks: with a limit of 10 and chunks of 8, 5 and 2, the last would fit after the
    // first and leave a gap. The sink still accepts the bytes past the limit, so the body is
    // recorded whole and jsonBody can tell too large (413) from unreadable (400).
    tooLarge = tooLarge || text.size() + bytes.size() > limit;
    if (!tooLarge) text.append(bytes);
    return true;
  });
  if (!whole || tooLarge) return std::nullopt;
  return text;
}

bool Body::drain() {
  return stream([](std::string_view) { return true; });
}

std::optional<Json> ApiCall::jsonBody(size_t limit) {
  std::optional<std::string> text = body.text(limit);
  if (!text) {
    if (body.complete())
      fail(413, kBodyTooLarge, "the body is larger than " + std::to_string(limit) + " bytes");
    else
      fail(400, kBadRequest, "the body could not be read");
    return std::nullopt;
  }
  // With exceptions turned off, bad input gives a discarded value. An empty body ends up there
  // too.
  Json value = Json::parse(*text, nullptr, false);
  if (value.is_discarded()) {
    fail(400, kBadRequest, "the body is not JSON");
    return std::nullopt;
  }
  return value;
}

void Router::add(std::string method, const std::string& pattern, RouteHandler handler) {
  routes_.push_back({std::move(method), std::regex(pattern), std::move(handler)});
}

const RouteHandler* Router::find(std::string_view method, const std::string& path,
                                 std::smatch& params) const {
  // The first route added wins, and its pattern must match the whole path. The captures in params
  // point into path, so that string must outlive them; serve passes call.route, which sits beside
  // params in the ApiCall.
  for (const Route& route : routes_)
    if (route.method == method && std::regex_match(path, params, route.pattern))
      return &route.handler;
  return nullptr;
}

Api::Api(const Options& options, Store& store, FaultList& faults, RequestLog& log)
    : options_(options), store_(store), faults_(faults), log_(log) {}

void Api::serveOn(httplib::Server& server) {
  // Everything but the control endpoints, which are registered on their own.
  const std::string any = "(?!/_devstore/).*";
  auto plain = [this](const httplib::Request& request, httplib::Response& response) {
    handle(request, response, nullptr);
  };
  auto streamed = [this](const httplib::Request& request, httplib::Response& response,
                         const httplib::ContentReader& reader) {
    handle(request, response, &reader);
  };
  server.Get(any, plain);
  server.Delete(any, plain);  // a DELETE without a body
  server.Options(any, plain);
  server.Post(any, streamed);
  server.Put(any, streamed);
  server.Patch(any, streamed);
  server.Delete(any, streamed);
}

void Api::handle(const httplib::Request& request, httplib::Response& response,
                 const httplib::ContentReader* reader) {
  std::string key = keyVerdict(request, options_.accessToken, options_.secretKey);
  Json entry = requestEntry(request, key);
  uint64_t id = log_.begin(entry);
  std::string path = entry["path"].get<std::string>();

  // Faults are taken before the key check, so a rule can also hit a request whose key would be
  // rejected.
  std::optional<FaultRule> fault = faults_.take(request.method, path);
  if (fault && fault->delayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));

  BodyRecord record(request.get_header_value("Content-Type"));
  // The cut is -1, meaning never, unless the rule drops the connection.
  Body body(sourceOf(request, reader), record, fault && fault->drop ? fault->dropAfterBytes : -1);
  ApiCall call{request, path, entry["query"].get<std::string>(), routeOf(path), {}, body,
               store_,  {}};
  call.expireSession = fault && fault->expireSession;

  if (fault && fault->drop) {
    // A body cpp-httplib already read costs nothing to log; a streamed one
    // is left unread unless the rule wants some of it first.
    if (fault->dropAfterBytes >= 0 || !reader) body.drain();
    finish(id, call, record, 0);  // first, so the log is complete when the client notices
    dropConnection();
    return;
  }
  // A rule with its own answer skips the key check and the route. One that just delays, adds
  // headers or expires a session still goes through serve.
  Reply reply = fault && answersItself(*fault) ? faultReply(*fault) : serve(call, key);
  // Reads what a route ignored, so the log has the full size and checksum and the next request on
  // the connection starts at the right byte.
  body.drain();
  // Lets a client's trace name the request as this log knows it.
  reply.headers.emplace_back("X-Request-Id", "devstore-" + std::to_string(id));
  if (fault)
    reply.headers.insert(reply.headers.end(), fault->headers.begin(), fault->headers.end());
  send(response, reply, fault && fault->gzip);
  finish(id, call, record, reply.status);
}

Reply Api::serve(ApiCall& call, const std::string& key) {
  // The path is checked before the key, so a path outside the services gets 404 even without a
  // key, while an unknown route below "/tool" gets 401 until the key is right.
  if (!isServicePath(call.route))
    return errorReply(404, kNotFound, "no such endpoint: " + call.path);
  if (key == "missing")
    return errorReply(401, kKeyRejected,
                      "deploy key missing: send X-Access-Token and X-Secret-Key");
  if (key != "ok") return errorReply(401, kKeyRejected, "deploy key rejected");
  const RouteHandler* handler = router_.find(call.http.method, call.route, call.params);
  if (!handler)
    return errorReply(404, kNotFound, "no such endpoint: " + call.http.method + " " + call.path);
  try {
    (*handler)(call);
  } catch (const std::exception& error) {
    // A fault of the emulator itself: say so instead of dropping the request.
    return errorReply(500, 5000, std::string("devstore: ") + error.what());
  }
  return call.reply;
}

void Api::finish(uint64_t entry, const ApiCall& call, BodyRecord& record, int status) {
  // Status 0 stands for a dropped connection. The quiet option silences just the stderr line, not
  // the log entry.
  log_.finish(entry, record.summary(call.body.complete()), status);
  if (options_.quiet) return;
  std::string outcome = status == 0 ? "dropped" : std::to_string(status);
  std::fprintf(stderr, "%s %s -> %s\n", call.http.method.c_str(), call.path.c_str(),
               outcome.c_str());
}

}  // namespace devstore
