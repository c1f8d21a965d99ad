/*
 * Builds the program's errors, turns other exceptions into them and maps them to exit codes. The
 * kind set at construction decides the exit code, so wrapping and marking work on copies that keep
 * it.
 */
#include "core/error.h"

#include <new>
#include <utility>

#include <nlohmann/json.hpp>

namespace gantrix {

// Returns a reference, so the fallback null is static: it outlives the call and is shared by
// failures without details.
const Json& ServiceFailure::data() const {
  static const Json null;
  return details ? *details : null;
}

Error::Error(ErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

Error::Error(ServiceFailure failure, std::string text)
    : kind_(ErrorKind::Service), text_(std::move(text)), service_(std::move(failure)) {}

// Copying the whole error first also carries over the lasting mark. With the prefix "upload: ",
// the text "timed out" becomes "upload: timed out".
Error Error::wrapped(std::string_view prefix) const {
  Error outer = *this;
  outer.text_ = std::string(prefix) + text_;
  return outer;
}

Error Error::lasting() const {
  Error marked = *this;
  marked.lasting_ = true;
  return marked;
}

Error usageError(std::string message) {
  return Error(ErrorKind::Usage, std::move(message));
}

Error plainError(std::string message) {
  return Error(ErrorKind::Plain, std::move(message));
}

Error networkError(std::string_view cause) {
  return Error(ErrorKind::Network, "network error: " + std::string(cause));
}

Error errorOf(const std::exception& failure) {
  // Tested first because an Error is itself a std::exception; falling through to the last line
  // would lose its kind and service details.
  if (const auto* error = dynamic_cast<const Error*>(&failure)) return *error;
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return plainError("out of memory");
  return plainError(failure.what());
}

Error errorOf(const std::exception_ptr& failure) {
  try {
    // The pointer must hold an exception; rethrowing a null one is undefined behavior.
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return errorOf(error);
  } catch (...) {
    return plainError("unknown failure");
  }
}

int exitCode(const Error& error) {
  switch (error.kind()) {
    case ErrorKind::Service:
      return 2;
    case ErrorKind::Network:
      return 3;
    default:
      return 1;
  }
}

}  // namespace gantrix
