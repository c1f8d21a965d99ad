// A whole asset: the order of the checks, platform entries, the gallery count.
#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "manifest/asset_validation.h"
#include "unit/usage_failure.h"

namespace gantrix {
namespace {

const std::string kOSChoices = "windows, macos, linux, android, ios, web, any";

BuildAsset validBuild() {
  return {.Title = "T", .Type = "game", .Description = "D", .Version = "1.0.0"};
}

TEST(BuildAssetValidationTest, PlatformEntries) {
  BuildAsset asset = validBuild();
  asset.Platforms = {{.OS = "Win64"}, {.OS = "linux", .Arch = "arm64", .Channel = "Beta"}};
  validateBuildAsset(asset);
  EXPECT_EQ(asset.Platforms[0].OS, "windows");
  EXPECT_EQ(asset.Platforms[0].Arch, "x86_64");
  EXPECT_EQ(asset.Platforms[0].Channel, "stable");
  EXPECT_EQ(asset.Platforms[1].Channel, "beta");
  // A record that has passed once passes again unchanged.
  BuildAsset again = asset;
  validateBuildAsset(again);
  EXPECT_EQ(again.Platforms[1].Arch, "arm64");

  asset = validBuild();
  asset.Platforms = {{.OS = "linux"}, {.Arch = "x86"}};
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }),
            "asset.platforms[1].os is required (" + kOSChoices + ")");

  asset = validBuild();
  asset.Platforms = {{.OS = "linux", .Arch = "ppc"}};
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }),
            "asset.platforms[0]: arch \"ppc\" is not supported; use one of x86_64, x86, arm64, "
            "arm32, arm, universal, wasm32, wasm");
}

TEST(BuildAssetValidationTest, TopLevelPlatform) {
  BuildAsset asset = validBuild();
  asset.Arch = "ppc";  // not looked at without an os
  validateBuildAsset(asset);
  EXPECT_EQ(asset.Arch, "ppc");

  asset.OS = "OSX";
  asset.Arch = "";
  validateBuildAsset(asset);
  EXPECT_EQ(asset.OS, "macos");
  EXPECT_EQ(asset.Arch, "x86_64");
  EXPECT_EQ(asset.Channel, "stable");

  asset.OS = "beos";
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }),
            "os \"beos\" is not supported; use one of " + kOSChoices);
}

TEST(BuildAssetValidationTest, GalleryCountAndOrderOfChecks) {
  BuildAsset asset = validBuild();
  asset.Images = std::vector<std::string>(15, "i.png");
  asset.Media = MediaSpec{
      .Cover = "c.png", .Thumbnail = "t.png", .Gallery = std::vector<std::string>(5, "g.png")};
  validateBuildAsset(asset);
  asset.Media->Gallery.push_back("g.png");
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }),
            "images and media.gallery list 21 images; the gallery holds at most 20");

  // Fields first, then the app, then the engine version.
  asset = validBuild();
  asset.Version = std::string(33, 'v');
  asset.App = AppSpec{.Name = "x"};
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }), "version must be at most 32 characters");
  asset.Version = "1";
  asset.EngineVersion = "bad";
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }), "asset.app.name needs asset.app.id");
  asset.App.reset();
  EXPECT_EQ(failureOf([&] { validateBuildAsset(asset); }),
            "engine_version \"bad\" must look like 4.3, 4.3.1 or 4.3.0-beta.2");
  asset.EngineVersion = "v4.3";
  validateBuildAsset(asset);
  EXPECT_EQ(asset.EngineVersion, "4.3");
}

TEST(FilesAssetValidationTest, NormalisesWithoutDefaults) {
  FilesAsset asset{.Version = "1", .EngineVersion = "V4.3", .OS = "mac", .Arch = "AMD64"};
  validateFilesAsset(asset);
  EXPECT_EQ(asset.OS, "macos");
  EXPECT_EQ(asset.Arch, "x86_64");
  EXPECT_EQ(asset.Channel, "stable");
  EXPECT_EQ(asset.EngineVersion, "4.3");

  FilesAsset noArch{.Version = "1", .OS = "linux"};
  EXPECT_EQ(failureOf([&] { validateFilesAsset(noArch); }),
            "arch \"\" is not supported; use one of x86_64, x86, arm64, arm32, arm, universal, "
            "wasm32, wasm");
  FilesAsset longVersion{.Version = std::string(33, '1'), .OS = "bad"};
  EXPECT_EQ(failureOf([&] { validateFilesAsset(longVersion); }),
            "version must be at most 32 characters");
}

}  // namespace
}  // namespace gantrix
