#include "net/service_error.h"

#include <utility>

#include <fmt/format.h>

#include "store/error_hints.h"

namespace gantrix::net {

Error apiError(int status, int64_t code, std::string message, Json data) {
  std::string shown = message.empty() ? fmt::format("HTTP {}", status) : message;
  std::string text =
      code != 0 ? fmt::format("API error [{}]: {}", code, shown) : "API error: " + shown;
  // The hint goes on its own line, which lets firstLine() drop it from the retry announcement.
  if (auto hint = errorHint(code)) text += fmt::format("\n  hint: {}", *hint);
  // The message can be moved here because the text already holds its own copy. The data sits
  // behind a shared pointer to const, so copies of the failure share one Json value.
  return Error(ServiceFailure{status, code, std::move(message),
                              std::make_shared<const Json>(std::move(data))},
               std::move(text));
}

bool shouldRetry(const Error& error) {
  if (error.isLasting()) return false;
  if (error.isNetwork()) return true;
  if (error.isService()) {
    int status = error.service().status;
    return status == 429 || status >= 500;
  }
  return false;
}

std::string firstLine(const Error& error) {
  const std::string& text = error.text();
  // Without a line break find() gives npos, and substr() then returns the whole text.
  return text.substr(0, text.find('\n'));
}

}  // namespace gantrix::net
