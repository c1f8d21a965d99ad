#include "manifest/manifest_yaml.h"

#include "manifest/record_codec.h"

namespace gantrix {

namespace {

const RecordCodec<AppSpec>& appCodec() {
  static const auto codec = RecordCodec<AppSpec>()
                                .text("id", &AppSpec::id)
                                .text("name", &AppSpec::name, Presence::Optional);
  return codec;
}

const RecordCodec<PlatformSpec>& platformCodec() {
  static const auto codec = RecordCodec<PlatformSpec>()
                                .text("os", &PlatformSpec::os)
                                .text("arch", &PlatformSpec::arch)
                                .text("channel", &PlatformSpec::channel, Presence::Optional);
  return codec;
}

const RecordCodec<MediaSpec>& mediaCodec() {
  static const auto codec = RecordCodec<MediaSpec>()
                                .text("cover", &MediaSpec::cover, Presence::Optional)
                                .text("thumbnail", &MediaSpec::thumbnail, Presence::Optional)
                                .texts("gallery", &MediaSpec::gallery, Presence::Optional);
  return codec;
}

const RecordCodec<ChangelogEntry>& changelogCodec() {
  static const auto codec = RecordCodec<ChangelogEntry>()
                                .text("title", &ChangelogEntry::title)
                                .text("description", &ChangelogEntry::description);
  return codec;
}

const RecordCodec<FileEntry>& fileCodec() {
  static const auto codec = RecordCodec<FileEntry>().text("file", &FileEntry::file);
  return codec;
}

const RecordCodec<BuildAsset>& buildAssetCodec() {
  using B = BuildAsset;
  constexpr Presence kOptional = Presence::Optional;
  static const auto codec = RecordCodec<B>()
                                .text("title", &B::title)
                                .text("type", &B::type)
                                .record("app", &B::app, appCodec())
                                .text("asset_type", &B::assetType, kOptional)
                                .text("description", &B::description)
                                .text("version", &B::version)
                                .text("engine_version", &B::engineVersion, kOptional)
                                .text("os", &B::os, kOptional)
                                .text("arch", &B::arch, kOptional)
                                .text("channel", &B::channel, kOptional)
                                .records("platforms", &B::platforms, platformCodec(), kOptional)
                                .text("video", &B::video, kOptional)
                                .texts("images", &B::images, kOptional)
                                .record("media", &B::media, mediaCodec())
                                .text("symbols", &B::symbols, kOptional)
                                .records("changelog", &B::changelog, changelogCodec(), kOptional);
  return codec;
}

const RecordCodec<FilesAsset>& filesAssetCodec() {
  using F = FilesAsset;
  constexpr Presence kOptional = Presence::Optional;
  static const auto codec = RecordCodec<F>()
                                .text("type", &F::type)
                                .record("app", &F::app, appCodec())
                                .text("asset_type", &F::assetType, kOptional)
                                .text("version", &F::version)
                                .text("engine_version", &F::engineVersion, kOptional)
                                .text("channel", &F::channel)
                                .text("os", &F::os)
                                .text("arch", &F::arch)
                                .text("symbols", &F::symbols, kOptional)
                                .records("files", &F::files, fileCodec(), Presence::Always);
  return codec;
}

const RecordCodec<Config>& configCodec() {
  static const auto codec =
      RecordCodec<Config>()
          .text("version", &Config::version)
          .text("spec", &Config::spec)
          .field(
              "asset", [](const YAMLValue& value, Config& config) { config.asset = value; },
              [](const Config& config) -> std::optional<YAMLValue> { return config.asset; });
  return codec;
}

}  // namespace

Config configFromYAML(const YAMLValue& value) {
  return configCodec().read(value);
}
BuildAsset buildAssetFromYAML(const YAMLValue& value) {
  return buildAssetCodec().read(value);
}
FilesAsset filesAssetFromYAML(const YAMLValue& value) {
  return filesAssetCodec().read(value);
}

YAMLValue toYAML(const Config& config) {
  return configCodec().write(config);
}
YAMLValue toYAML(const BuildAsset& asset) {
  return buildAssetCodec().write(asset);
}
YAMLValue toYAML(const FilesAsset& asset) {
  return filesAssetCodec().write(asset);
}

}  // namespace gantrix
