/*
 * Confirms an upload by polling the builds listing until the wanted build shows a file with the
 * expected checksum. Each round fetches the listing afresh, picks the build by its ID and searches
 * its files. The last listing seen is kept, so that a failure can report what the store showed. An
 * error from the request itself leaves the loop at once and is not retried here.
 */
#include "builds/upload_check.h"

#include <chrono>
#include <optional>
#include <ostream>

#include <fmt/format.h>

#include "builds/build_ids.h"
#include "builds/platform_build.h"
#include "builds/unchanged_file.h"
#include "net/service_error.h"
#include "text/terminal_text.h"

namespace gantrix {
namespace {

constexpr int kLookups = 5;  // the pauses between them add up to 30 s

// The build as the listing has it now; nothing when it is not listed.
std::optional<Json> listedBuild(net::Client& client, const FilesAsset& asset,
                                const std::string& buildID) {
  Json data = client.getJSON("/tool/builds?" + lookupQuery(asset.version, appID(asset.app),
                                                           asset.os, asset.arch, asset.channel));
  const Json& builds = member(data, "builds");
  if (!builds.is_array()) return std::nullopt;
  // The query narrows by version and platform, which may fit several builds, so the ID decides.
  // The match is returned as a copy, since `data` ends with this function.
  for (const Json& build : builds)
    if (build.is_object() && buildIDOf(build) == buildID) return build;
  return std::nullopt;
}

// What the store listed, for the message that says the file is not there.
std::string listingText(const std::optional<Json>& build, const std::string& buildID) {
  if (!build) return fmt::format("no build {} among the builds it listed", buildID);
  const Json& files = member(*build, "files");
  std::string text;
  if (files.is_array()) {
    for (const Json& file : files) {
      if (!text.empty()) text += ", ";
      text += fmt::format("{} (sha256 {})", textOf(file, "filename"), textOf(file, "checksum"));
    }
  }
  // An absent, non-array or empty file list all end here with empty text and read the same in the
  // message.
  return text.empty() ? "no files for the build" : "the files " + text;
}

// The name to show for a listed file: its file name, else its uid.
std::string fileName(const Json& file) {
  std::string name = textOf(file, "filename");
  return name.empty() ? textOf(file, "file_uid") : name;
}

}  // namespace

void verifyUpload(Context& context, net::Client& client, const FilesAsset& asset,
                  const std::string& buildID, const std::string& checksum) {
  std::ostream& progress = context.progress();
  std::optional<Json> build;
  // Has no end condition of its own: it leaves by the return on a match or by the break after the
  // last lookup.
  for (int lookup = 1;; ++lookup) {
    build = listedBuild(client, asset, buildID);
    if (std::optional<Json> file = build ? heldFile(*build, checksum) : std::nullopt) {
      progress << fmt::format("Verified: the build holds {} (sha256 {})\n",
                              terminalText(fileName(*file)), checksum);
      return;
    }
    // Breaks before pausing, as a wait with no lookup after it would be wasted. Five lookups
    // therefore have four pauses, which is why the progress line counts to kLookups - 1.
    if (lookup == kLookups) break;
    // Doubles each time: lookup 1 gives 2 << 0 = 2 s, then 4, 8 and 16 s, 30 s in total. The error
    // text below states that sum as fixed text, so changing kLookups or this formula means
    // changing it too.
    std::chrono::seconds wait(int64_t{2} << (lookup - 1));
    progress << fmt::format("  the build does not list the file yet; asking again in {} ({}/{})\n",
                            net::durationText(wait), lookup, kLookups - 1)
             << std::flush;
    context.retryPause()(wait);
  }
  throw net::apiError(200, 0,
                      fmt::format("the build does not hold the uploaded file (sha256 {}) after "
                                  "30s; the store lists {}",
                                  checksum, listingText(build, buildID)));
}

}  // namespace gantrix
