#include "manifest/manifest_yaml.h"

#include "manifest/record_codec.h"

namespace gantrix {

namespace {

const RecordCodec<AppSpec>& appCodec() {
  static const auto codec = RecordCodec<AppSpec>()
                                .text("id", &AppSpec::ID)
                                .text("name", &AppSpec::Name, Presence::Optional);
  return codec;
}

const RecordCodec<PlatformSpec>& platformCodec() {
  static const auto codec = RecordCodec<PlatformSpec>()
                                .text("os", &PlatformSpec::OS)
                                .text("arch", &PlatformSpec::Arch)
                                .text("channel", &PlatformSpec::Channel, Presence::Optional);
  return codec;
}

const RecordCodec<MediaSpec>& mediaCodec() {
  static const auto codec = RecordCodec<MediaSpec>()
                                .text("cover", &MediaSpec::Cover, Presence::Optional)
                                .text("thumbnail", &MediaSpec::Thumbnail, Presence::Optional)
                                .texts("gallery", &MediaSpec::Gallery, Presence::Optional);
  return codec;
}

const RecordCodec<ChangelogEntry>& changelogCodec() {
  static const auto codec = RecordCodec<ChangelogEntry>()
                                .text("title", &ChangelogEntry::Title)
                                .text("description", &ChangelogEntry::Description);
  return codec;
}

const RecordCodec<FileEntry>& fileCodec() {
  static const auto codec = RecordCodec<FileEntry>().text("file", &FileEntry::File);
  return codec;
}

const RecordCodec<BuildAsset>& buildAssetCodec() {
  using B = BuildAsset;
  constexpr Presence kOptional = Presence::Optional;
  static const auto codec = RecordCodec<B>()
                                .text("title", &B::Title)
                                .text("type", &B::Type)
                                .record("app", &B::App, appCodec())
                                .text("asset_type", &B::AssetType, kOptional)
                                .text("description", &B::Description)
                                .text("version", &B::Version)
                                .text("engine_version", &B::EngineVersion, kOptional)
                                .text("os", &B::OS, kOptional)
                                .text("arch", &B::Arch, kOptional)
                                .text("channel", &B::Channel, kOptional)
                                .records("platforms", &B::Platforms, platformCodec(), kOptional)
                                .text("video", &B::Video, kOptional)
                                .texts("images", &B::Images, kOptional)
                                .record("media", &B::Media, mediaCodec())
                                .text("symbols", &B::Symbols, kOptional)
                                .records("changelog", &B::Changelog, changelogCodec(), kOptional);
  return codec;
}

const RecordCodec<FilesAsset>& filesAssetCodec() {
  using F = FilesAsset;
  constexpr Presence kOptional = Presence::Optional;
  static const auto codec = RecordCodec<F>()
                                .text("type", &F::Type)
                                .record("app", &F::App, appCodec())
                                .text("asset_type", &F::AssetType, kOptional)
                                .text("version", &F::Version)
                                .text("engine_version", &F::EngineVersion, kOptional)
                                .text("channel", &F::Channel)
                                .text("os", &F::OS)
                                .text("arch", &F::Arch)
                                .text("symbols", &F::Symbols, kOptional)
                                .records("files", &F::Files, fileCodec(), Presence::Always);
  return codec;
}

const RecordCodec<Config>& configCodec() {
  static const auto codec =
      RecordCodec<Config>()
          .text("version", &Config::Version)
          .text("spec", &Config::Spec)
          .field(
              "asset", [](const YamlValue& value, Config& config) { config.Asset = value; },
              [](const Config& config) -> std::optional<YamlValue> { return config.Asset; });
  return codec;
}

}  // namespace

Config configFromYAML(const YamlValue& value) {
  return configCodec().read(value);
}
BuildAsset buildAssetFromYAML(const YamlValue& value) {
  return buildAssetCodec().read(value);
}
FilesAsset filesAssetFromYAML(const YamlValue& value) {
  return filesAssetCodec().read(value);
}

YamlValue toYAML(const Config& config) {
  return configCodec().write(config);
}
YamlValue toYAML(const BuildAsset& asset) {
  return buildAssetCodec().write(asset);
}
YamlValue toYAML(const FilesAsset& asset) {
  return filesAssetCodec().write(asset);
}

}  // namespace gantrix
