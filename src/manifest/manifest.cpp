/*
 * Both helpers treat an absent record like an empty one, sparing callers the optional check.
 */
#include "manifest/manifest.h"

namespace gantrix {

std::string appID(const std::optional<AppSpec>& app) {
  return app ? app->id : std::string();
}

bool mediaEmpty(const std::optional<MediaSpec>& media) {
  return !media || (media->cover.empty() && media->thumbnail.empty() && media->gallery.empty());
}

}  // namespace gantrix
