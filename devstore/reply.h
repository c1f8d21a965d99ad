// What the emulator answers: the store's JSON envelope and the reply record
// that carries it (or any other bytes) to the wire.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <httplib.h>

#include "json.h"

namespace devstore {

// Envelope error codes of the emulator's own making; the store's codes are
// the ones the client knows.
inline constexpr int64_t kKeyRejected = 4025;
inline constexpr int64_t kNotFound = 4040;
inline constexpr int64_t kBadRequest = 4000;
inline constexpr int64_t kBodyTooLarge = 4130;

struct Reply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// {"success":true,"data":data}
Reply okReply(Json data, int status = 200);
// {"success":false,"error":{"code","message"[,"data"]}}; data only when not null.
Reply errorReply(int status, int64_t code, std::string message, Json data = nullptr);

// The standard reason phrase of a status, or "HTTP <status>".
std::string statusText(int status);

// Puts the reply on the response. A gzip reply is compressed here and sent
// with a fixed length, which keeps cpp-httplib from compressing it again.
void send(httplib::Response& response, const Reply& reply, bool gzip = false);

}  // namespace devstore
