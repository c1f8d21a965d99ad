/*
 * Maps the store's numeric error codes to advice for the user. The table is built once, on the
 * first lookup, and errorHint searches it from the front and hands out views into its strings. A
 * code without an entry gives nothing, as kRetryChunk does.
 */
#include "store/error_hints.h"

#include <array>

#include <fmt/format.h>

#include "store/error_codes.h"
#include "store/platforms.h"

namespace gantrix {
namespace {

// The host of the store's public web site, named in the email hint.
constexpr std::string_view kStoreWebHost = "korvane.games";

// The text is an owned string, not a view, because some hints are formatted at run time and need
// somewhere to live.
struct Hint {
  int64_t code;
  std::string text;
};

// The array size must follow the number of entries. One too many does not compile, but one too few
// leaves an entry with code 0 and empty text, and errorHint(0) would then return an empty hint
// instead of nothing.
const std::array<Hint, 20>& hintTable() {
  // A function-local static is initialized once even when several threads make the first call. The
  // platform names come from the shared choice lists, while sizes and counts such as "5 GB" or "20
  // images" are written out, so a changed limit has to be changed here too.
  static const std::array<Hint, 20> table = {{
      {kBadDeployKey,
       "the deploy key was rejected. Check KORVANE_ACCESS_TOKEN and KORVANE_SECRET_KEY, or issue "
       "a new key on the dashboard (this invalidates the old one)."},
      {kBadBuildFields,
       "a build field is missing or too long: version (32), title (255), description (10000), "
       "changelog (100 entries), demo_url (http/https, 255), engine_version (like 4.3)."},
      {kUnreadableUploadBody,
       "the upload body could not be read; the file field must come after the form fields."},
      {kUnknownBuildID,
       "the build could not be identified; pass the build_id printed by gantrix build."},
      {kBuildNotFound, "the build was not found for this deploy key's game."},
      {kBadFileFields,
       fmt::format("os, arch, channel, checksum or filename is invalid. os: {}; arch: {}; "
                   "build files must be .zip.",
                   osChoices, archChoices)},
      {kFileTooLarge, "the file is too large (5 GB per build file, 512 MB per symbol file)."},
      {kWrongChunkPosition,
       "the chunk does not continue the upload session; gantrix resumes from the server's "
       "position."},
      {kUploadSessionGone, "the upload session expired or was not found; run the command again."},
      {kChecksumMismatch,
       "the checksum does not match the uploaded bytes; the file may have changed during "
       "upload."},
      {kBadSymbolFile,
       "symbol files must be Breakpad .sym files with a MODULE header, or a .zip of them."},
      {kEmailNotVerified,
       fmt::format("the game owner must verify their email on {} before uploading.",
                   kStoreWebHost)},
      {kBadMediaRequest, "the media request is invalid; kind must be cover, thumbnail or gallery."},
      {kImageDoesNotFit,
       "the image does not match its slot. Thumbnail 960x540 to 1920x1080 (5 MB, 16:9), cover "
       "1024x576 to 2048x1152 (8 MB, 16:9), screenshot 1280x720 to 2048x1152 (10 MB, 16:9), "
       "avatar 256x256 to 512x512 (2 MB, square). PNG, JPEG, GIF or WebP."},
      {kGalleryFull,
       "the gallery is full (20 images); delete one with gantrix media delete first."},
      {kListingNeedsImage,
       "a public listing needs a cover and thumbnail; replace it instead of deleting."},
      {kBadGalleryOrder,
       "the order must list every gallery image uid exactly once (see gantrix media list)."},
      {kBadBuildFilter,
       fmt::format("a filter is invalid. os: {}; arch: {}.", osChoices, archChoices)},
      {kRateLimited, "rate limited; wait a while and try again."},
      {kTooManyUploadSessions,
       "too many open upload sessions for this game; wait for one to finish or expire."},
  }};
  return table;
}

}  // namespace

std::optional<std::string_view> errorHint(int64_t code) {
  // The loop must bind by reference: a copied Hint would die at the return and leave the view
  // dangling.
  for (const Hint& hint : hintTable()) {
    // The view points into the static table, so callers may keep it without copying while the
    // program runs.
    if (hint.code == code) return hint.text;
  }
  return std::nullopt;
}

}  // namespace gantrix
