// A whole asset: the order of the checks, platform entries, the gallery count.
#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "manifest/asset_validation.h"
#include "unit/platform_choices.h"
#include "unit/usage_failure.h"

namespace gantrix {
namespace {

// The smallest record these tests start from, with no os, arch, channel or engine version.
// Assigning it again drops earlier changes, including values that validation wrote into the asset.
BuildAsset validBuild() {
  return {.title = "T", .type = "game", .description = "D", .version = "1.0.0"};
}

// Validation rewrites each entry in place: aliases become the standard names, a missing arch
// becomes x86_64 and a missing channel becomes stable.
TEST(BuildAssetValidationTest, PlatformEntries) {
  BuildAsset asset = validBuild();
  asset.platforms = {{.os = "Win64"}, {.os = "linux", .arch = "arm64", .channel = "Beta"}};
  validateBuildAsset(asset);
  EXPECT_EQ(asset.platforms[0].os, "windows");
  EXPECT_EQ(asset.platforms[0].arch, "x86_64");
  EXPECT_EQ(asset.platforms[0].channel, "stable");
  EXPECT_EQ(asset.platforms[1].channel, "beta");
  // A record that has passed once passes again unchanged.
  BuildAsset again = asset;
  validateBuildAsset(again);
  EXPECT_EQ(again.platforms[1].arch, "arm64");

  asset = validBuild();
  // The index in the message counts from zero, so the second entry is platforms[1]. The first
  // entry passes on the defaults, which leaves the missing os as the first failure.
  asset.platforms = {{.os = "linux"}, {.arch = "x86"}};
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }),
            "asset.platforms[1].os is required (" + kOSChoices + ")");

  asset = validBuild();
  asset.platforms = {{.os = "linux", .arch = "ppc"}};
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }),
            "asset.platforms[0]: arch \"ppc\" is not supported; use one of x86_64, x86, arm64, "
            "arm32, arm, universal, wasm32, wasm");
}

TEST(BuildAssetValidationTest, TopLevelPlatform) {
  BuildAsset asset = validBuild();
  asset.arch = "ppc";  // not looked at without an os
  validateBuildAsset(asset);
  EXPECT_EQ(asset.arch, "ppc");

  // With an os set, the arch is checked as well, so "ppc" has to be cleared first; the empty value
  // then takes the default x86_64.
  asset.os = "OSX";
  asset.arch = "";
  validateBuildAsset(asset);
  EXPECT_EQ(asset.os, "macos");
  EXPECT_EQ(asset.arch, "x86_64");
  EXPECT_EQ(asset.channel, "stable");

  // The arch and channel were filled in by the pass above, so the os is the only thing left to
  // refuse.
  asset.os = "beos";
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }),
            "os \"beos\" is not supported; use one of " + kOSChoices);
}

TEST(BuildAssetValidationTest, GalleryCountAndOrderOfChecks) {
  BuildAsset asset = validBuild();
  // 15 images plus 5 gallery entries make exactly 20, which passes. The cover and thumbnail are
  // not counted, and one more gallery entry gives the 21 in the message.
  asset.images = std::vector<std::string>(15, "i.png");
  asset.media = MediaSpec{
      .cover = "c.png", .thumbnail = "t.png", .gallery = std::vector<std::string>(5, "g.png")};
  validateBuildAsset(asset);
  asset.media->gallery.push_back("g.png");
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }),
            "images and media.gallery list 21 images; the gallery holds at most 20");

  // Fields first, then the app, then the engine version.
  asset = validBuild();
  // Several fields are wrong at once. Each later step repairs just the one that was reported, so
  // the next message shows which check comes next.
  asset.version = std::string(33, 'v');
  asset.app = AppSpec{.name = "x"};
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }), "version must be at most 32 characters");
  asset.version = "1";
  asset.engineVersion = "bad";
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }), "asset.app.name needs asset.app.id");
  asset.app.reset();
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }),
            "engine_version \"bad\" must look like 4.3, 4.3.1 or 4.3.0-beta.2");
  // The leading v is accepted and removed, and the shorter form is written back to the asset.
  asset.engineVersion = "v4.3";
  validateBuildAsset(asset);
  EXPECT_EQ(asset.engineVersion, "4.3");
}

// An empty channel still becomes stable here, but an empty arch is refused, whereas a build asset
// with an os gets x86_64.
TEST(FilesAssetValidationTest, NormalisesWithoutDefaults) {
  FilesAsset asset{.version = "1", .engineVersion = "V4.3", .os = "mac", .arch = "AMD64"};
  validateFilesAsset(asset);
  EXPECT_EQ(asset.os, "macos");
  EXPECT_EQ(asset.arch, "x86_64");
  EXPECT_EQ(asset.channel, "stable");
  EXPECT_EQ(asset.engineVersion, "4.3");

  FilesAsset noArch{.version = "1", .os = "linux"};
  EXPECT_EQ(failureOf([&] { validateFilesAsset(noArch); }),
            "arch \"\" is not supported; use one of x86_64, x86, arm64, arm32, arm, universal, "
            "wasm32, wasm");
  // The version is one character too long, the os is unknown and the arch is empty. The version is
  // reported, so its length is checked before the platform.
  FilesAsset longVersion{.version = std::string(33, '1'), .os = "bad"};
  EXPECT_EQ(failureOf([&] { validateFilesAsset(longVersion); }),
            "version must be at most 32 characters");
}

}  // namespace
}  // namespace gantrix
