// What a created or reused build leaves behind for people and CI: the
// build-id lines and the record of the JSON result.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "text/json.h"

namespace gantrix {

// One build of a run, as the JSON result lists it.
struct BuildResult {
  std::string buildID;
  std::string appID;
  std::string app;
  std::string os;
  std::string arch;
  std::string channel;
  int64_t symbols = 0;
  std::string fileUID;
  std::string checksum;
  bool skipped = false;  // the build already held the file: nothing was uploaded
  bool reused = false;   // build --reuse found the build on the store: none was created
};

// The record in declared order; members other than build_id only when set.
Json buildResultJSON(const BuildResult& result);

// A member's text, or "" when it is absent or not a text.
std::string textOf(const Json& object, std::string_view key);

// The build's id: a non-empty build_id text, else the build_uid text.
std::string buildIDOf(const Json& build);

// The lines for crash reporters and CI: the platform (when there is an OS),
// the app id (when the build has one), the build id, each app and build id
// also as a KORVANE_GAMES_* assignment, and the crash-reporter headers.
void printBuildIDs(std::ostream& out, const Json& build, std::string_view os, std::string_view arch,
                   std::string_view channel);

}  // namespace gantrix
