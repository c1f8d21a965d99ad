/*
 * Checks a build or files asset and writes the normalised values back into the record. The checks
 * run in a fixed order and the first failure throws, so the fields handled before it may already
 * be changed by then. Platform rules are shared by the list entries and the top-level fields, but
 * defaults for a missing arch are filled in here for builds only.
 */
#include "manifest/asset_validation.h"

#include <fmt/format.h>

#include "core/error.h"
#include "manifest/app_validation.h"
#include "manifest/engine_version.h"
#include "manifest/field_validation.h"
#include "manifest/platform_validation.h"
#include "store/limits.h"
#include "store/platforms.h"

namespace gantrix {
namespace {

// The result may point into the text passed in, so it must not outlive that string.
std::string_view orDefault(const std::string& text, std::string_view fallback) {
  return text.empty() ? fallback : std::string_view(text);
}

void validatePlatformEntry(PlatformSpec& entry, size_t index) {
  if (entry.os.empty())
    throw usageError(fmt::format("asset.platforms[{}].os is required ({})", index, osChoices));
  try {
    // The call finishes before the assignment, so its arguments can refer to the entry that is
    // about to be overwritten, and a failure leaves the entry unchanged.
    entry = validatePlatform(entry.os, orDefault(entry.arch, "x86_64"), entry.channel);
  } catch (const Error& error) {
    // The index counts from zero: a fault in the second entry is reported as asset.platforms[1].
    throw usageError(fmt::format("asset.platforms[{}]: {}", index, error.text()));
  }
}

void validateTopLevelPlatform(BuildAsset& asset) {
  // Without a top-level os, the top-level arch and channel are left as they are.
  if (asset.os.empty()) return;
  PlatformSpec platform =
      validatePlatform(asset.os, orDefault(asset.arch, "x86_64"), asset.channel);
  asset.os = platform.os;
  asset.arch = platform.arch;
  asset.channel = platform.channel;
}

void checkGallerySize(const BuildAsset& asset) {
  // Both lists fill the same gallery, so 3 images and 2 in media.gallery count as 5.
  size_t count = asset.images.size() + (asset.media ? asset.media->gallery.size() : 0);
  if (count > galleryMax)
    throw usageError(
        fmt::format("images and media.gallery list {} images; the gallery holds at most {}", count,
                    galleryMax));
}

}  // namespace

void validateBuildAsset(BuildAsset& asset) {
  validateBuildFields(asset);
  validateApp(asset.app);
  asset.engineVersion = validateEngineVersion(asset.engineVersion);
  for (size_t i = 0; i < asset.platforms.size(); ++i) validatePlatformEntry(asset.platforms[i], i);
  validateTopLevelPlatform(asset);
  checkGallerySize(asset);
}

void validateFilesAsset(FilesAsset& asset) {
  if (asset.version.size() > kMaxVersionBytes)
    throw usageError(fmt::format("version must be at most {} characters", kMaxVersionBytes));
  validateApp(asset.app);
  asset.engineVersion = validateEngineVersion(asset.engineVersion);
  // The arch is passed as written, without the x86_64 default that builds get.
  PlatformSpec platform = validatePlatform(asset.os, asset.arch, asset.channel);
  asset.os = platform.os;
  asset.arch = platform.arch;
  asset.channel = platform.channel;
}

}  // namespace gantrix
