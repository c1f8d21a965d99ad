/*
 * Builds the JSON bodies that create a build, one from a build.yml and a platform, the other from
 * an addfiles asset. Both set the members that are sent even when empty, add the optional ones
 * only when they hold something, and sort the keys last, so the order of the assignments does not
 * matter.
 */
#include "builds/build_request.h"

namespace gantrix {
namespace {

// app only with an id, app_name only beside it.
void addApp(Json& body, const std::optional<AppSpec>& app) {
  if (!app || app->id.empty()) return;
  body["app"] = app->id;
  if (!app->name.empty()) body["app_name"] = app->name;
}

void addIfSet(Json& body, const char* key, const std::string& value) {
  if (!value.empty()) body[key] = value;
}

Json changelogItems(const std::vector<ChangelogEntry>& changelog) {
  Json items = Json::array();
  for (const ChangelogEntry& entry : changelog)
    items.push_back({{"title", entry.title}, {"description", entry.description}});
  return items;
}

}  // namespace

Json buildRequestBody(const BuildAsset& asset, const PlatformSpec& platform) {
  Json body = Json::object();
  // Without a title the version names the build: version 1.2.0 gives build "1.2.0", while title
  // itself is still sent as "".
  body["build"] = asset.title.empty() ? asset.version : asset.title;
  body["build_type"] = asset.type;
  body["version"] = asset.version;
  body["title"] = asset.title;
  body["description"] = asset.description;
  // The OS decides for all three: an arch or channel set on a platform without an OS is not sent.
  if (!platform.os.empty()) {
    body["os"] = platform.os;
    body["arch"] = platform.arch;
    body["channel"] = platform.channel;
  }
  addIfSet(body, "engine_version", asset.engineVersion);
  addApp(body, asset.app);
  addIfSet(body, "demo_url", asset.video);
  if (!asset.changelog.empty()) body["changelog_items"] = changelogItems(asset.changelog);
  return sortedKeys(std::move(body));
}

Json filesBuildBody(const FilesAsset& asset) {
  std::string name = asset.version + " " + asset.os + "/" + asset.arch;
  Json body = Json::object();
  body["build"] = name;
  body["build_type"] = asset.type;
  body["version"] = asset.version;
  body["os"] = asset.os;
  body["arch"] = asset.arch;
  body["channel"] = asset.channel;
  body["title"] = name;
  body["description"] = name;
  addIfSet(body, "engine_version", asset.engineVersion);
  addApp(body, asset.app);
  return sortedKeys(std::move(body));
}

}  // namespace gantrix
