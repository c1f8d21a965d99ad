/*
 * Finds or creates the build that files are added to. findBuild sends the wanted values as filters
 * and then tests each listed build again with sameBuild, so the choice rests on the comparison
 * made here and not on how the service filters. platformBuild takes that answer, or does the
 * lookup itself, and posts a new build only when nothing matched.
 */
#include "builds/platform_build.h"

#include <ostream>

#include <fmt/format.h>

#include "builds/build_ids.h"
#include "builds/build_request.h"
#include "net/service_error.h"
#include "text/form.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

// A member that must be a text equal to `wanted`, byte for byte.
bool textEquals(const Json& build, const char* key, const std::string& wanted) {
  const Json& value = member(build, key);
  return value.is_string() && value.get<std::string>() == wanted;
}

Json createPlatformBuild(net::Client& client, const FilesAsset& asset, std::ostream& progress) {
  Json body = filesBuildBody(asset);
  progress << "Creating platform build...\n";
  Json reply = client.postJSON("/tool/upload/build", body);
  // A reply without an id becomes an error here, because nothing could be uploaded to such a
  // build. sameBuild asks for an id for the same reason, so a build found by the lookup has one
  // too.
  if (buildIDOf(reply).empty())
    throw net::apiError(200, 0, "the service did not return a build_id");
  return reply;
}

}  // namespace

std::string lookupQuery(const std::string& version, const std::string& app, const std::string& os,
                        const std::string& arch, const std::string& channel) {
  // The build type is not part of the query, so builds of other types can come back; sameBuild
  // sorts them out.
  return formEncode({{"app", {app}},
                     {"arch", {arch}},
                     {"channel", {channel}},
                     {"os", {os}},
                     {"page_size", {"100"}},
                     {"version", {version}}});
}

bool sameBuild(const Json& build, const std::string& type, const std::string& version,
               const std::string& app, const std::string& os, const std::string& arch,
               const std::string& channel) {
  // textEquals needs the member to be present: a build without a channel does not match even a
  // wanted channel of "". The app goes through textOf instead, so a build that lists no app
  // matches a manifest that names none.
  return build.is_object() && !buildIDOf(build).empty() && textEquals(build, "version", version) &&
         textEquals(build, "build_type", type) && textEquals(build, "os", os) &&
         textEquals(build, "arch", arch) && textEquals(build, "channel", channel) &&
         textOf(build, "app") == app;
}

std::optional<Json> findBuild(net::Client& client, const std::string& type,
                              const std::string& version, const std::string& app,
                              const std::string& os, const std::string& arch,
                              const std::string& channel) {
  Json data = client.getJSON("/tool/builds?" + lookupQuery(version, app, os, arch, channel));
  const Json& builds = member(data, "builds");
  // A reply without a builds array counts as "no match", unlike a failed request, which throws.
  if (!builds.is_array()) return std::nullopt;
  for (const Json& build : builds)
    if (sameBuild(build, type, version, app, os, arch, channel)) return build;
  return std::nullopt;
}

std::optional<Json> findPlatformBuild(net::Client& client, const FilesAsset& asset) {
  return findBuild(client, asset.type, asset.version, appID(asset.app), asset.os, asset.arch,
                   asset.channel);
}

Json platformBuild(net::Client& client, const FilesAsset& asset, std::ostream& progress) {
  return platformBuild(client, asset, findPlatformBuild(client, asset), progress);
}

Json platformBuild(net::Client& client, const FilesAsset& asset, const std::optional<Json>& found,
                   std::ostream& progress) {
  if (!found) return createPlatformBuild(client, asset, progress);
  progress << fmt::format("Using the existing {} build for {}/{} ({}).\n", asset.version, asset.os,
                          asset.arch, asset.channel);
  std::string registered = textOf(*found, "engine_version");
  // An asset that names no engine version gives no warning. With 5.4 in the asset and 5.3
  // registered, both are named and the build is returned unchanged; a registered version that is
  // absent reads as "" and differs as well.
  if (!asset.engineVersion.empty() && asset.engineVersion != registered)
    progress << fmt::format(
        "Warning: engine_version {} differs from the registered build's {}; set it in build.yml "
        "and run gantrix build to change it.\n",
        asset.engineVersion, quoted(registered));
  return *found;
}

}  // namespace gantrix
