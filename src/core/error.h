// The one error type of the program. Every failure travels up to main as an
// Error (only the standard library's own, such as bad_alloc, as another
// std::exception, which counts as a plain error); only main prints it.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_fwd.h"

namespace gantrix {

enum class ErrorKind {
  Plain,    // any other failure: exit code 1
  Usage,    // the user's options, arguments, manifests or files: exit code 1
  Service,  // the service answered, but not with success: exit code 2
  Network,  // no usable answer arrived: exit code 3
};

// What a failed reply said. Present on a Service error and on everything that
// wraps one, so a wrapped service error still exits 2 and keeps its code.
struct ServiceFailure {
  int status = 0;       // HTTP status of the reply
  int64_t code = 0;     // the envelope's error.code, 0 when there is none
  std::string message;  // error.message, or a text of our own; may be empty
  // error.data; held behind a pointer so this header needs no JSON parser.
  std::shared_ptr<const Json> details;
  // The seconds the reply's Retry-After asked the client to wait, if it had one.
  std::optional<int64_t> retryAfter = std::nullopt;

  // error.data, null when absent.
  const Json& data() const;
};

class Error : public std::exception {
 public:
  Error(ErrorKind kind, std::string text);
  Error(ServiceFailure failure, std::string text);

  ErrorKind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

  bool isService() const { return kind_ == ErrorKind::Service; }
  bool isNetwork() const { return kind_ == ErrorKind::Network; }
  bool isUsage() const { return kind_ == ErrorKind::Usage; }
  // The failed reply; only meaningful when isService().
  const ServiceFailure& service() const { return service_; }

  // The same error behind a prefix: the text becomes prefix + text while the
  // kind and the service details stay.
  Error wrapped(std::string_view prefix) const;

  // A failure that repeating the request would only meet again (a
  // certificate that does not verify, a redirect loop): never retried.
  bool isLasting() const { return lasting_; }
  // The same error, marked as lasting.
  Error lasting() const;

 private:
  ErrorKind kind_;
  std::string text_;
  ServiceFailure service_;
  bool lasting_ = false;
};

Error usageError(std::string message);
Error plainError(std::string message);
// "network error: " + cause. The cause must already be free of secrets.
Error networkError(std::string_view cause);

// An exception as the one error type: an Error as it is, an allocation
// failure as "out of memory" (not the library's "std::bad_alloc"), any other
// std::exception as a plain error with its text.
Error errorOf(const std::exception& failure);
Error errorOf(const std::exception_ptr& failure);

// 0 for success, else 1, 2 or 3 by kind; see ErrorKind.
int exitCode(const Error& error);

}  // namespace gantrix
