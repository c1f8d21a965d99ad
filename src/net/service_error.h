// Service errors: the service answered, but not with success.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "text/json.h"

namespace gantrix::net {

// "API error [code]: message" (or "API error: message" for code 0; "HTTP {}"
// when the message is empty), plus "\n  hint: ..." for a code with a hint.
Error apiError(int status, int64_t code, std::string message, Json data = nullptr);

// Worth another attempt: a network error, or a service error with status 429
// or at least 500, unless the failure is a lasting one.
bool shouldRetry(const Error& error);

// The text up to the first newline: keeps the hint line out of one-line messages.
std::string firstLine(const Error& error);

}  // namespace gantrix::net
