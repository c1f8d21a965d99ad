/*
 * Builds the JSON envelopes for success and failure as Reply records, which send() then copies
 * onto a cpp-httplib response, plain or gzipped. Nothing reaches the response until send() runs.
 */
#include "reply.h"

#include <map>
#include <memory>

#include "encoding.h"

namespace devstore {

Reply okReply(Json data, int status) {
  // Null data stays in the envelope as "data":null, whereas errorReply leaves the key out.
  Json envelope = {{"success", true}, {"data", std::move(data)}};
  return {status, "application/json", jsonText(envelope), {}};
}

Reply errorReply(int status, int64_t code, std::string message, Json data) {
  Json error = {{"code", code}, {"message", std::move(message)}};
  if (!data.is_null()) error["data"] = std::move(data);
  Json envelope = {{"success", false}, {"error", std::move(error)}};
  return {status, "application/json", jsonText(envelope), {}};
}

std::string statusText(int status) {
  static const std::map<int, std::string> kPhrases = {
      {200, "OK"},
      {201, "Created"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {409, "Conflict"},
      {413, "Content Too Large"},
      {422, "Unprocessable Content"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  auto found = kPhrases.find(status);
  // A status outside the table, such as 418, gives "HTTP 418".
  return found != kPhrases.end() ? found->second : "HTTP " + std::to_string(status);
}

void send(httplib::Response& response, const Reply& reply, bool gzip) {
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  // Both must be empty: a Reply's contentType starts as "application/json", so a reply without
  // content has to clear it.
  if (reply.body.empty() && reply.contentType.empty()) return;  // a redirect
  if (!gzip) {
    response.set_content(reply.body, reply.contentType);
    return;
  }
  // The provider runs after send() has returned, so the lambda shares ownership of the compressed
  // bytes; a reference to a local string would dangle.
  auto body = std::make_shared<std::string>(gzipBytes(reply.body));
  response.set_header("Content-Encoding", "gzip");
  response.set_content_provider(body->size(), reply.contentType,
                                [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                  return sink.write(body->data() + offset, length);
                                });
}

}  // namespace devstore
