// The program's JSON value, declared without the parser, so that headers which
// only hold or pass values (the error type among them) stay light to include.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace gantrix {

// Objects keep their members in insertion order; see text/json.h.
using Json = nlohmann::ordered_json;

}  // namespace gantrix
