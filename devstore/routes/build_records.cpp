/*
 * Looks up a build by walking the state's list to the first matching build_id, skipping entries
 * that are not objects.
 */
#include "routes/build_records.h"

namespace devstore {

const Json* storedBuild(const Json& state, const std::string& uid) {
  auto builds = state.find("builds");
  if (builds == state.end() || !builds->is_array()) return nullptr;
  for (const Json& build : *builds)
    if (build.is_object() && buildText(build, "build_id") == uid) return &build;
  return nullptr;
}

Json* storedBuild(Json& state, const std::string& uid) {
  // Casting const away is sound because the caller's state is itself non-const.
  return const_cast<Json*>(storedBuild(static_cast<const Json&>(state), uid));
}

std::string buildText(const Json& build, const char* name) {
  auto found = build.find(name);
  return found != build.end() && found->is_string() ? found->get<std::string>() : "";
}

}  // namespace devstore
