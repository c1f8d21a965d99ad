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

std::string_view orDefault(const std::string& text, std::string_view fallback) {
  return text.empty() ? fallback : std::string_view(text);
}

void validatePlatformEntry(PlatformSpec& entry, size_t index) {
  if (entry.OS.empty())
    throw usageError(fmt::format("asset.platforms[{}].os is required ({})", index, osChoices));
  try {
    entry = validatePlatform(entry.OS, orDefault(entry.Arch, "x86_64"), entry.Channel);
  } catch (const Error& error) {
    throw usageError(fmt::format("asset.platforms[{}]: {}", index, error.text()));
  }
}

void validateTopLevelPlatform(BuildAsset& asset) {
  if (asset.OS.empty()) return;
  PlatformSpec platform =
      validatePlatform(asset.OS, orDefault(asset.Arch, "x86_64"), asset.Channel);
  asset.OS = platform.OS;
  asset.Arch = platform.Arch;
  asset.Channel = platform.Channel;
}

void checkGallerySize(const BuildAsset& asset) {
  size_t count = asset.Images.size() + (asset.Media ? asset.Media->Gallery.size() : 0);
  if (count > galleryMax)
    throw usageError(
        fmt::format("images and media.gallery list {} images; the gallery holds at most {}", count,
                    galleryMax));
}

}  // namespace

void validateBuildAsset(BuildAsset& asset) {
  validateBuildFields(asset);
  validateApp(asset.App);
  asset.EngineVersion = validateEngineVersion(asset.EngineVersion);
  for (size_t i = 0; i < asset.Platforms.size(); ++i) validatePlatformEntry(asset.Platforms[i], i);
  validateTopLevelPlatform(asset);
  checkGallerySize(asset);
}

void validateFilesAsset(FilesAsset& asset) {
  if (asset.Version.size() > kMaxVersionBytes)
    throw usageError(fmt::format("version must be at most {} characters", kMaxVersionBytes));
  validateApp(asset.App);
  asset.EngineVersion = validateEngineVersion(asset.EngineVersion);
  PlatformSpec platform = validatePlatform(asset.OS, asset.Arch, asset.Channel);
  asset.OS = platform.OS;
  asset.Arch = platform.Arch;
  asset.Channel = platform.Channel;
}

}  // namespace gantrix
