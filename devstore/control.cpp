/*
 * Lets a test read and change the emulator's request log, fault rules and store over HTTP, under
 * /_devstore. Each small function builds a handler that captures its object by reference, so the
 * log, faults and store must outlive the server. These handlers do not pass through Api::handle,
 * so their requests are not logged, need no deploy key and are not hit by faults.
 */
#include "control.h"

#include "reply.h"

namespace devstore {
namespace {

using Handler = httplib::Server::Handler;

// The request's body as JSON, or the error reply already set.
std::optional<Json> jsonOf(const httplib::Request& request, httplib::Response& response) {
  // An empty body fails to parse and gets the 400. A bare null or number is valid JSON and is
  // returned, so callers check the shape they need.
  Json value = Json::parse(request.body, nullptr, false);
  if (!value.is_discarded()) return value;
  send(response, errorReply(400, kBadRequest, "the body is not JSON"));
  return std::nullopt;
}

Handler requestsList(RequestLog& log) {
  return [&log](const httplib::Request&, httplib::Response& response) {
    send(response, okReply(log.list()));
  };
}

Handler requestsClear(RequestLog& log) {
  return [&log](const httplib::Request&, httplib::Response& response) {
    log.clear();
    send(response, okReply(Json::object()));
  };
}

Handler faultsList(FaultList& faults) {
  return [&faults](const httplib::Request&, httplib::Response& response) {
    send(response, okReply({{"faults", faults.list()}}));
  };
}

Handler faultsAdd(FaultList& faults) {
  return [&faults](const httplib::Request& request, httplib::Response& response) {
    std::optional<Json> rule = jsonOf(request, response);
    if (!rule) return;
    try {
      // The rule is parsed before add runs, so one that parseFaultRule rejects leaves the list as
      // it was. On success the reply carries the whole list, not just the new rule.
      faults.add(parseFaultRule(*rule));
    } catch (const FaultError& error) {
      send(response, errorReply(400, kBadRequest, std::string("bad fault rule: ") + error.what()));
      return;
    }
    send(response, okReply({{"faults", faults.list()}}));
  };
}

Handler faultsClear(FaultList& faults) {
  return [&faults](const httplib::Request&, httplib::Response& response) {
    faults.clear();
    send(response, okReply(Json::object()));
  };
}

Handler stateGet(Store& store) {
  return [&store](const httplib::Request&, httplib::Response& response) {
    send(response, okReply(store.snapshot()));
  };
}

Handler stateMerge(Store& store) {
  return [&store](const httplib::Request& request, httplib::Response& response) {
    std::optional<Json> patch = jsonOf(request, response);
    if (!patch) return;
    // Stops valid JSON of another type, such as an array, before it reaches the store.
    if (!patch->is_object()) {
      send(response, errorReply(400, kBadRequest, "a state patch is a JSON object"));
      return;
    }
    send(response, okReply(store.merge(*patch)));
  };
}

}  // namespace

// Registration order against Api::serveOn does not matter, because its catch-all pattern excludes
// /_devstore/. PUT on the state merges a patch and answers with what merge returns.
void addControlRoutes(httplib::Server& server, Store& store, FaultList& faults, RequestLog& log) {
  server.Get("/_devstore/requests", requestsList(log));
  server.Delete("/_devstore/requests", requestsClear(log));
  server.Get("/_devstore/faults", faultsList(faults));
  server.Post("/_devstore/faults", faultsAdd(faults));
  server.Delete("/_devstore/faults", faultsClear(faults));
  server.Get("/_devstore/state", stateGet(store));
  server.Put("/_devstore/state", stateMerge(store));
}

}  // namespace devstore
