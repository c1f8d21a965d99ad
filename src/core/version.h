// The program's version, from the project's build description. It lives in
// one generated source file so that a version bump recompiles that file alone.
#pragma once

namespace gantrix {

extern const char kVersion[];

}  // namespace gantrix
