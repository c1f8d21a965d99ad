#include "builds/build_ids.h"

#include <ostream>

#include <fmt/format.h>

#include "text/terminal_text.h"

namespace gantrix {

Json buildResultJSON(const BuildResult& result) {
  Json json = Json::object();
  json["build_id"] = result.buildID;
  auto text = [&json](const char* key, const std::string& value) {
    if (!value.empty()) json[key] = value;
  };
  text("app_id", result.appID);
  text("app", result.app);
  text("os", result.os);
  text("arch", result.arch);
  text("channel", result.channel);
  if (result.symbols != 0) json["symbols"] = result.symbols;
  text("file_uid", result.fileUID);
  text("checksum", result.checksum);
  if (result.skipped) json["skipped"] = true;
  if (result.reused) json["reused"] = true;
  return json;
}

std::string textOf(const Json& object, std::string_view key) {
  const Json& value = member(object, key);
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::string buildIDOf(const Json& build) {
  // Only a text counts: a numeric build_id beside build_uid "b7" gives "b7". With neither, the
  // result is "", which callers can test for.
  std::string id = textOf(build, "build_id");
  return id.empty() ? textOf(build, "build_uid") : id;
}

void printBuildIDs(std::ostream& out, const Json& build, std::string_view os, std::string_view arch,
                   std::string_view channel) {
  const std::string appID = terminalText(textOf(build, "app_id"));
  const std::string buildID = terminalText(buildIDOf(build));
  out << "Build ready for crash reporters and CI.\n";
  if (!os.empty()) {
    out << fmt::format("  platform: {}/{}", os, arch);
    if (!channel.empty()) out << fmt::format("  channel={}", channel);
    out << '\n';
  }
  if (!appID.empty())
    out << fmt::format("  app_id:   {}\n  KORVANE_GAMES_APP_ID={}\n", appID, appID);
  out << fmt::format("  build_id: {}\n  KORVANE_GAMES_BUILD_ID={}\n", buildID, buildID);
  out << fmt::format("  Crash reporter: X-App-Id={} X-Build-Id={}\n", appID, buildID);
}

}  // namespace gantrix
