// Length limits of the fields of a build, and its demo video address.
#pragma once

#include <string_view>

#include "manifest/manifest.h"

namespace gantrix {

// An empty text passes; otherwise an http or https URL with a host, at most
// 255 bytes. Throws a usage error.
void validateDemoURL(std::string_view url);

// Version, title, description, changelog size and video, in that order; the
// first failure is thrown as a usage error.
void validateBuildFields(const BuildAsset& asset);

}  // namespace gantrix
