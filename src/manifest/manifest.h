// The manifest records: what build.yml and addfiles.yml hold. Every record is
// read from and written to YAML by key; the declared order of the fields is
// the order in which they are written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "manifest/yaml_value.h"

namespace gantrix {

struct AppSpec {
  std::string ID;    // id: 1-32 lowercase letters, digits or dashes once validated
  std::string Name;  // name (optional): shown on the downloads page, at most 80 characters
};

// The app id, or "" when there is no app record.
std::string appID(const std::optional<AppSpec>& app);

struct PlatformSpec {
  std::string OS;       // os
  std::string Arch;     // arch
  std::string Channel;  // channel (optional)
};

struct MediaSpec {
  std::string Cover;                 // cover (optional)
  std::string Thumbnail;             // thumbnail (optional)
  std::vector<std::string> Gallery;  // gallery (optional)
};

// True when there is no media record, or it names no image at all.
bool mediaEmpty(const std::optional<MediaSpec>& media);

struct ChangelogEntry {
  std::string Title;        // title
  std::string Description;  // description
};

struct FileEntry {
  std::string File;  // file
};

// The asset of a "build" manifest. Fields marked optional are left out of a
// written file when empty.
struct BuildAsset {
  std::string Title;                      // title
  std::string Type;                       // type
  std::optional<AppSpec> App;             // app (optional)
  std::string AssetType;                  // asset_type (optional): older name of type
  std::string Description;                // description
  std::string Version;                    // version
  std::string EngineVersion;              // engine_version (optional)
  std::string OS;                         // os (optional)
  std::string Arch;                       // arch (optional)
  std::string Channel;                    // channel (optional)
  std::vector<PlatformSpec> Platforms;    // platforms (optional)
  std::string Video;                      // video (optional)
  std::vector<std::string> Images;        // images (optional)
  std::optional<MediaSpec> Media;         // media (optional)
  std::string Symbols;                    // symbols (optional)
  std::vector<ChangelogEntry> Changelog;  // changelog (optional)
};

// The asset of an "addfiles" manifest: one platform build and its files.
struct FilesAsset {
  std::string Type;              // type
  std::optional<AppSpec> App;    // app (optional)
  std::string AssetType;         // asset_type (optional)
  std::string Version;           // version
  std::string EngineVersion;     // engine_version (optional)
  std::string Channel;           // channel
  std::string OS;                // os
  std::string Arch;              // arch
  std::string Symbols;           // symbols (optional)
  std::vector<FileEntry> Files;  // files, written as [] when empty
};

// A whole manifest file. The asset stays a generic value until a parser
// chosen by the manifest kind and version gives it a type.
struct Config {
  std::string Version;  // version
  std::string Spec;     // spec
  YamlValue Asset;      // asset
};

// A manifest that has been read, typed and validated.
struct ParsedConfig {
  std::string Version;
  std::string Spec;
  std::optional<gantrix::BuildAsset> BuildAsset;  // when Spec is "build"
  std::optional<gantrix::FilesAsset> FilesAsset;  // when Spec is "addfiles"
};

}  // namespace gantrix
