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
  std::string id;    // id: 1-32 lowercase letters, digits or dashes once validated
  std::string name;  // name (optional): shown on the downloads page, at most 80 characters
};

// The app id, or "" when there is no app record.
std::string appID(const std::optional<AppSpec>& app);

struct PlatformSpec {
  std::string os;       // os
  std::string arch;     // arch
  std::string channel;  // channel (optional)
};

struct MediaSpec {
  std::string cover;                 // cover (optional)
  std::string thumbnail;             // thumbnail (optional)
  std::vector<std::string> gallery;  // gallery (optional)
};

// True when there is no media record, or it names no image at all.
bool mediaEmpty(const std::optional<MediaSpec>& media);

struct ChangelogEntry {
  std::string title;        // title
  std::string description;  // description
};

struct FileEntry {
  std::string file;  // file
};

// The asset of a "build" manifest. Fields marked optional are left out of a
// written file when empty.
struct BuildAsset {
  std::string title;                      // title
  std::string type;                       // type
  std::optional<AppSpec> app;             // app (optional)
  std::string assetType;                  // asset_type (optional): older name of type
  std::string description;                // description
  std::string version;                    // version
  std::string engineVersion;              // engine_version (optional)
  std::string os;                         // os (optional)
  std::string arch;                       // arch (optional)
  std::string channel;                    // channel (optional)
  std::vector<PlatformSpec> platforms;    // platforms (optional)
  std::string video;                      // video (optional)
  std::vector<std::string> images;        // images (optional)
  std::optional<MediaSpec> media;         // media (optional)
  std::string symbols;                    // symbols (optional)
  std::vector<ChangelogEntry> changelog;  // changelog (optional)
};

// The asset of an "addfiles" manifest: one platform build and its files.
struct FilesAsset {
  std::string type;              // type
  std::optional<AppSpec> app;    // app (optional)
  std::string assetType;         // asset_type (optional)
  std::string version;           // version
  std::string engineVersion;     // engine_version (optional)
  std::string channel;           // channel
  std::string os;                // os
  std::string arch;              // arch
  std::string symbols;           // symbols (optional)
  std::vector<FileEntry> files;  // files, written as [] when empty
};

// A whole manifest file. The asset stays a generic value until a parser
// chosen by the manifest kind and version gives it a type.
struct Config {
  std::string version;  // version
  std::string spec;     // spec
  YAMLValue asset;      // asset
};

// A manifest that has been read, typed and validated.
struct ParsedConfig {
  std::string version;
  std::string spec;
  std::optional<gantrix::BuildAsset> buildAsset;  // when Spec is "build"
  std::optional<gantrix::FilesAsset> filesAsset;  // when Spec is "addfiles"
};

}  // namespace gantrix
