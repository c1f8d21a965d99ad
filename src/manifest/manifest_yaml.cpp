/*
 * Ties the keys of each manifest record to its struct fields in one codec table, and uses that
 * table to read, to write and to inspect. Because the three share it, a key added to a table is
 * read, written and no longer reported as unknown. Tables of nested records are handed by
 * reference to the tables that contain them. The warning functions walk the raw YAML tree instead
 * of the typed record, since the record no longer holds unknown keys or the text as it was
 * written.
 */
#include "manifest/manifest_yaml.h"

#include <fmt/format.h>

#include "manifest/record_codec.h"
#include "text/edit_distance.h"
#include "text/value_text.h"

namespace gantrix {

namespace {

// Built on the first call and kept until the program ends, so the asset tables can take it by
// reference while they are being built themselves.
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
  // The order of these calls has to follow the struct, as it sets the order of the keys in a
  // written file.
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
  // Unlike in a build asset, channel, os and arch are not optional here, so they are written even
  // when empty; Presence::Always does the same for files, which gives [].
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
  // The asset has its own pair of functions because it stays a generic value. Reading copies the
  // whole tree below it, which is why parseYAML swaps the asset out before typing the top level.
  // Writing always returns a value, so the key is not left out.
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

// The asset comes out untyped; the caller has to pass it to the function below that fits its spec.
Config configFromYAML(const YAMLValue& value) {
  return configCodec().read(value);
}
BuildAsset buildAssetFromYAML(const YAMLValue& value) {
  return buildAssetCodec().read(value);
}
FilesAsset filesAssetFromYAML(const YAMLValue& value) {
  return filesAssetCodec().read(value);
}

std::string closestKey(const std::string& typed, const std::vector<std::string>& known) {
  std::string best;
  // One more than the largest distance accepted, so the first candidate must be within 2 edits.
  size_t bestDistance = 3;
  for (const std::string& key : known) {
    size_t distance = editDistance(typed, key);
    // The second test keeps short keys from matching almost anything: for a typed key of 3
    // letters, 1 edit passes (2 <= 3) and 2 edits fail (4 > 3). With a strict < the earlier key in
    // the list wins a tie.
    if (distance < bestDistance && distance * 2 <= typed.size()) {
      best = key;
      bestDistance = distance;
    }
  }
  return best;
}

namespace {

// The manifest's top level, and its asset against the record of its spec (an
// asset of another spec is not looked at).
Findings inspectManifest(const YAMLValue& manifest) {
  Findings found;
  configCodec().inspect(manifest, found);
  // The top level's texts are read as written; only the asset is typed
  // through our writer, which gives a number its canonical text.
  found.lossyTexts.clear();
  // Both pointers stay null when the document is not a mapping, and the asset is then left alone.
  const YAMLValue* spec = manifest.kind == YAMLKind::Mapping ? manifest.find("spec") : nullptr;
  const YAMLValue* asset = manifest.kind == YAMLKind::Mapping ? manifest.find("asset") : nullptr;
  if (spec != nullptr && asset != nullptr && spec->isScalar()) {
    // Has to come after the clear above, which would otherwise drop the asset's own lossy texts.
    // The spec is compared exactly, so "Build" gets no asset check.
    if (spec->text == "build") buildAssetCodec().inspect(*asset, found);
    if (spec->text == "addfiles") filesAssetCodec().inspect(*asset, found);
  }
  return found;
}

}  // namespace

// The suggestion is drawn from the keys of the record in which the unknown key stood, not from all
// manifest keys.
void warnUnknownKey(const UnknownKey& unknown, const std::string& file, std::ostream& warnings) {
  std::string line =
      fmt::format("Warning: {}:{}: unknown key {}", file, unknown.line, quoted(unknown.key));
  std::string suggestion = closestKey(unknown.key, unknown.known);
  if (!suggestion.empty()) line += fmt::format(" (did you mean {}?)", quoted(suggestion));
  warnings << line << '\n';
}

void warnUnknownKeys(const YAMLValue& manifest, const std::string& file, std::ostream& warnings) {
  // The loop binds to a member of the temporary Findings, which keeps the whole object alive until
  // the loop ends; a call that returned a reference into it would not.
  for (const UnknownKey& unknown : inspectManifest(manifest).unknownKeys)
    warnUnknownKey(unknown, file, warnings);
  warnings.flush();
}

void warnLossyTexts(const YAMLValue& manifest, const std::string& file, std::ostream& warnings) {
  // Inspects the tree anew, so the asset must still be in place when this is called. The hint
  // quotes the written form, because quotes are what make YAML take 1.10 as text.
  for (const LossyText& lossy : inspectManifest(manifest).lossyTexts)
    warnings << fmt::format(
        "Warning: {}:{}: {} {} is read as the number {}; write {} to keep it as text\n", file,
        lossy.line, lossy.key, lossy.written, lossy.read, quoted(lossy.written));
  warnings.flush();
}

// The asset goes out as the generic value it already is; a typed asset must first pass through one
// of the overloads below.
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
