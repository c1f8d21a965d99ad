#include "builds/build_request.h"

namespace gantrix {
namespace {

// app only with an id, app_name only beside it.
void addApp(Json& body, const std::optional<AppSpec>& app) {
  if (!app || app->ID.empty()) return;
  body["app"] = app->ID;
  if (!app->Name.empty()) body["app_name"] = app->Name;
}

void addIfSet(Json& body, const char* key, const std::string& value) {
  if (!value.empty()) body[key] = value;
}

Json changelogItems(const std::vector<ChangelogEntry>& changelog) {
  Json items = Json::array();
  for (const ChangelogEntry& entry : changelog)
    items.push_back({{"title", entry.Title}, {"description", entry.Description}});
  return items;
}

}  // namespace

Json buildRequestBody(const BuildAsset& asset, const PlatformSpec& platform) {
  Json body = Json::object();
  body["build"] = asset.Title.empty() ? asset.Version : asset.Title;
  body["build_type"] = asset.Type;
  body["version"] = asset.Version;
  body["title"] = asset.Title;
  body["description"] = asset.Description;
  if (!platform.OS.empty()) {
    body["os"] = platform.OS;
    body["arch"] = platform.Arch;
    body["channel"] = platform.Channel;
  }
  addIfSet(body, "engine_version", asset.EngineVersion);
  addApp(body, asset.App);
  addIfSet(body, "demo_url", asset.Video);
  if (!asset.Changelog.empty()) body["changelog_items"] = changelogItems(asset.Changelog);
  return sortedKeys(std::move(body));
}

Json filesBuildBody(const FilesAsset& asset) {
  std::string name = asset.Version + " " + asset.OS + "/" + asset.Arch;
  Json body = Json::object();
  body["build"] = name;
  body["build_type"] = asset.Type;
  body["version"] = asset.Version;
  body["os"] = asset.OS;
  body["arch"] = asset.Arch;
  body["channel"] = asset.Channel;
  body["title"] = name;
  body["description"] = name;
  addIfSet(body, "engine_version", asset.EngineVersion);
  addApp(body, asset.App);
  return sortedKeys(std::move(body));
}

}  // namespace gantrix
