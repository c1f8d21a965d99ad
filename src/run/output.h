// The JSON objects a run ends with: the command's result, or the error object.
#pragma once

#include <iosfwd>
#include <string>

#include "core/error.h"
#include "text/json.h"

namespace gantrix {

// The error as it is printed without --json, after "Error: ": the service's
// message escaped whole (terminalText), control characters elsewhere in the
// text (file names, other outside text) escaped but the program's own line
// breaks and tabs kept. --json carries the exact text instead.
std::string humanErrorText(const Error& error);

// Two-space indented JSON and a newline; throws when the stream fails.
void writeResult(std::ostream& out, const Json& value);

// {"code", "error", "exit_code", "hint", "ok": false, "status"}: code and status
// only for a service error, hint only when its code has one.
Json errorObject(const Error& error);

}  // namespace gantrix
