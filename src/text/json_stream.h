// JSON text written straight to a stream, for output that may be large.
#pragma once

#include <iosfwd>

#include "core/json_fwd.h"

namespace gantrix {

// The text writeJSON (text/json.h) gives, written to `out` as it is made, in
// pieces, so that memory does not grow with the text. A value JSON cannot
// carry is refused before anything is written.
void writeJSON(std::ostream& out, const Json& value, int indent = -1);

}  // namespace gantrix
