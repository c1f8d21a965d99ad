#include "net/reply.h"

#include <optional>

#include "net/service_error.h"
#include "text/json_depth.h"

namespace gantrix::net {
namespace {

struct Envelope {
  bool success = false;
  Json data;
  int64_t code = 0;
  std::string message;
  Json errorData;
};

// Reads one optional member: absent and null leave the default, a value of
// another JSON kind makes the whole body unusable.
template <typename Check>
bool optionalMember(const Json& object, std::string_view key, Check fits) {
  const Json& value = member(object, key);
  return value.is_null() || fits(value);
}

bool isObject(const Json& value) {
  return value.is_object();
}
bool isString(const Json& value) {
  return value.is_string();
}
bool isBoolean(const Json& value) {
  return value.is_boolean();
}

bool fitsInt64(const Json& value) {
  return value.is_number_integer() &&
         (value.is_number_unsigned() ? value.get<uint64_t>() <= uint64_t(INT64_MAX) : true);
}

bool readError(const Json& error, Envelope& envelope) {
  if (!optionalMember(error, "code", fitsInt64) || !optionalMember(error, "message", isString) ||
      !optionalMember(error, "data", isObject)) {
    return false;
  }
  envelope.code = int64Of(member(error, "code"));
  if (const Json& message = member(error, "message"); message.is_string()) {
    envelope.message = message.get<std::string>();
  }
  envelope.errorData = member(error, "data");
  return true;
}

// The envelope in the body, or nothing when the body is not one: members the
// envelope does not name are ignored, and a JSON null is an empty envelope.
std::optional<Envelope> readEnvelope(std::string_view body) {
  std::optional<Json> value = tryParseJSON(body);
  if (!value || !(value->is_object() || value->is_null())) return std::nullopt;
  Envelope envelope;
  if (value->is_null()) return envelope;
  if (!optionalMember(*value, "success", isBoolean) || !optionalMember(*value, "data", isObject) ||
      !optionalMember(*value, "error", isObject)) {
    return std::nullopt;
  }
  envelope.success = member(*value, "success") == true;
  envelope.data = member(*value, "data");
  const Json& error = member(*value, "error");
  if (error.is_object() && !readError(error, envelope)) return std::nullopt;
  return envelope;
}

}  // namespace

Json replyData(int status, std::string_view body) {
  // Said apart from other bodies that are not an envelope: the server did
  // answer with JSON, just not with any a client will walk.
  if (nestsTooDeeply(body)) throw apiError(status, 0, "the reply nests too deeply");
  std::optional<Envelope> envelope = readEnvelope(body);
  if (!envelope) {
    // A proxy's or load balancer's page says more through its status than
    // through its body; below 400 the body itself is the surprise.
    std::string message = status < 400 ? "the server answered with something other than JSON"
                                       : std::string(reasonPhrase(status));
    throw apiError(status, 0, std::move(message));
  }
  if (envelope->success && status >= 200 && status <= 299) return std::move(envelope->data);
  throw apiError(status, envelope->code, std::move(envelope->message),
                 std::move(envelope->errorData));
}

}  // namespace gantrix::net
