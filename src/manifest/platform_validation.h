// Operating system, architecture and release channel of a build: aliases,
// normalisation and the checks against the platform vocabulary.
#pragma once

#include <string_view>

#include "manifest/manifest.h"

namespace gantrix {

// Trimmed and lowercased; then mac/osx/darwin become macos, win/win32/win64
// windows (OS only), x64/amd64 x86_64 and aarch64 arm64 (arch only).
PlatformSpec normalizePlatform(std::string_view os, std::string_view arch,
                               std::string_view channel);

// Normalised and checked; an empty channel becomes stable. Throws a usage
// error naming the first value that is not supported.
PlatformSpec validatePlatform(std::string_view os, std::string_view arch, std::string_view channel);

// As validatePlatform for optional list filters: empty values stay empty.
PlatformSpec validateFilter(std::string_view os, std::string_view arch, std::string_view channel);

}  // namespace gantrix
