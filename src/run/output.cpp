#include "run/output.h"

#include <ostream>

#include "net/service_error.h"
#include "store/error_hints.h"
#include "text/json_stream.h"
#include "text/terminal_text.h"

namespace gantrix {

std::string humanErrorText(const Error& error) {
  const std::string& text = error.text();
  const std::string& message = error.isService() ? error.service().message : std::string();
  const size_t at = message.empty() ? std::string::npos : text.find(message);
  if (at == std::string::npos) return terminalLines(text);
  // The message is the service's: a line break in it is not one of ours.
  return terminalLines(text.substr(0, at)) + terminalText(message) +
         terminalLines(text.substr(at + message.size()));
}

void writeResult(std::ostream& out, const Json& value) {
  writeJSON(out, value, 2);
  out << '\n';
  out.flush();
  if (!out) throw plainError("failed to write the result");
}

Json errorObject(const Error& error) {
  // Members in key order, as every map we write.
  Json object = Json::object();
  if (error.isService()) object["code"] = error.service().code;
  object["error"] = error.text();
  object["exit_code"] = exitCode(error);
  if (error.isService()) {
    if (auto hint = errorHint(error.service().code)) object["hint"] = std::string(*hint);
  }
  object["ok"] = false;
  if (error.isService()) object["status"] = error.service().status;
  return object;
}

}  // namespace gantrix
