// Everything an end-to-end test needs: a temporary directory, the local
// store emulator and running the gantrix binary against it.
#pragma once

#include <string>

#include "e2e/support/devstore.h"
#include "e2e/support/process.h"
#include "e2e/support/system_under_test.h"
#include "e2e/support/temp_dir.h"

namespace gantrix::e2e {

// The build id the tests seed into the store when any build will do.
inline constexpr const char* kBuild = "5f1c2d3e-0000-4000-8000-00000000abcd";

// The store's state with one empty 1.0.0 linux/x86_64 stable build, kBuild,
// that symbols can be sent for.
inline Json storeWithEmptyBuild() {
  return {{"builds", Json::array({{{"build_id", kBuild},
                                   {"version", "1.0.0"},
                                   {"os", "linux"},
                                   {"arch", "x86_64"},
                                   {"channel", "stable"},
                                   {"symbols", 0},
                                   {"files", Json::array()}}})}};
}

// A minimal Breakpad symbol file for a module of that name.
inline std::string moduleFile(const std::string& name) {
  return "MODULE Linux x86_64 0123456789ABCDEF0 " + name + "\nFILE 0 src/" + name + ".c\n";
}

}  // namespace gantrix::e2e
