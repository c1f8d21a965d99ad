// The store's services as the client sees them: every request under the API
// base path goes through one dispatcher that logs it, applies the faults a
// test asked for, checks the deploy key, and hands it to the route of its
// method and path. Routes live in routes/, one file per domain.
#pragma once

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <httplib.h>

#include "faults.h"
#include "json.h"
#include "options.h"
#include "reply.h"
#include "request_log.h"
#include "state.h"

namespace devstore {

// The services answer under this path, as the store's do, so clients must
// join their base URL and the endpoint paths properly.
inline constexpr std::string_view kApiBase = "/api/v1";

class BodyRecord;

// A request body, read once as it streams in. Routes for large uploads
// stream it; the others take it as text.
class Body {
 public:
  using Sink = std::function<bool(std::string_view)>;
  // Feeds every remaining byte to a sink until it refuses; false when the
  // body was not read whole.
  using Source = std::function<bool(const Sink&)>;

  Body(Source source, BodyRecord& record, int64_t cutAfter);

  // Streams the body through `sink`; false when it could not be read whole
  // (the client went away, the sink refused, or a fault cut it). A sink
  // that refuses leaves the rest unread, so the connection closes after the
  // reply.
  bool stream(const Sink& sink);
  // The whole body when it is at most `limit` bytes.
  std::optional<std::string> text(size_t limit);
  // Reads what is left, so the connection stays in step.
  bool drain();

  bool complete() const { return complete_; }
  bool cut() const { return cut_; }

 private:
  Source source_;
  BodyRecord& record_;
  int64_t cutAfter_;  // -1: never
  int64_t read_ = 0;
  bool started_ = false;
  bool complete_ = false;
  bool cut_ = false;
};

struct ApiCall {
  const httplib::Request& http;
  std::string path;    // the full path as sent, without the query
  std::string query;   // as sent, without "?"
  std::string route;   // the path below kApiBase, such as "/tool/media"
  std::smatch params;  // the captures of the route's pattern over `route`
  Body& body;
  Store& store;
  Reply reply;
  // A fault rule asks that the upload session this request names expire
  // before the route serves it.
  bool expireSession = false;

  void ok(Json data, int status = 200) { reply = okReply(std::move(data), status); }
  void fail(int status, int64_t code, std::string message, Json data = nullptr) {
    reply = errorReply(status, code, std::move(message), std::move(data));
  }
  // The body as JSON; on failure sets the error reply and gives nothing.
  std::optional<Json> jsonBody(size_t limit = 8 * 1024 * 1024);
};

using RouteHandler = std::function<void(ApiCall&)>;

class Router {
 public:
  // `pattern` is a regular expression over the path below kApiBase, such as
  // "/tool/media/([^/]+)".
  void add(std::string method, const std::string& pattern, RouteHandler handler);
  const RouteHandler* find(std::string_view method, const std::string& path,
                           std::smatch& params) const;

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    RouteHandler handler;
  };
  std::vector<Route> routes_;
};

class Api {
 public:
  Api(const Options& options, Store& store, FaultList& faults, RequestLog& log);

  Router& router() { return router_; }
  // Sends every request that no earlier handler took to the dispatcher.
  void serveOn(httplib::Server& server);

 private:
  void handle(const httplib::Request& request, httplib::Response& response,
              const httplib::ContentReader* reader);
  Reply serve(ApiCall& call, const std::string& key);
  void finish(uint64_t entry, const ApiCall& call, BodyRecord& record, int status);

  const Options& options_;
  Store& store_;
  FaultList& faults_;
  RequestLog& log_;
  Router router_;
};

}  // namespace devstore
