// Turning a reply into the envelope's data or a service error.
#pragma once

#include <string_view>

#include "text/json.h"

namespace gantrix::net {

// The envelope's `data` (null when absent) of a successful reply: status 2xx
// and `success` true. Anything else throws the Service error that describes it.
Json replyData(int status, std::string_view body);

// The standard reason phrase of an HTTP status, empty when it has none.
std::string_view reasonPhrase(int status);

}  // namespace gantrix::net
