#include "manifest/manifest.h"

namespace gantrix {

std::string appID(const std::optional<AppSpec>& app) {
  return app ? app->ID : std::string();
}

bool mediaEmpty(const std::optional<MediaSpec>& media) {
  return !media || (media->Cover.empty() && media->Thumbnail.empty() && media->Gallery.empty());
}

}  // namespace gantrix
