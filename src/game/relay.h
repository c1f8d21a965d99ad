// The ending of the commands that only relay a service reply: with --json
// the reply's `data` as it came (null when it had none), without it the
// command's own lines for a person.
#pragma once

#include <ostream>

#include "run/context.h"
#include "text/json.h"

namespace gantrix {

template <typename Print>
void relay(Context& context, const Json& data, Print print) {
  if (context.json())
    context.emit(data);
  else
    print(context.out(), data);
}

}  // namespace gantrix
