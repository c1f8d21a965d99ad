#include "net/service_error.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "store/platforms.h"

namespace gantrix::net {
namespace {

// The host of the store's public web site, named in the email hint.
constexpr std::string_view kStoreWebHost = "korvane.games";

struct Hint {
  int64_t code;
  std::string text;
};

const std::array<Hint, 20>& hintTable() {
  static const std::array<Hint, 20> table = {{
      {4025,
       "the deploy key was rejected. Check KORVANE_ACCESS_TOKEN and KORVANE_SECRET_KEY, or issue "
       "a new key on the dashboard (this invalidates the old one)."},
      {4026,
       "a build field is missing or too long: version (32), title (255), description (10000), "
       "changelog (100 entries), demo_url (http/https, 255), engine_version (like 4.3)."},
      {4037, "the upload body could not be read; the file field must come after the form fields."},
      {4038, "the build could not be identified; pass the build_id printed by gantrix build."},
      {4039, "the build was not found for this deploy key's game."},
      {4041, fmt::format("os, arch, channel, checksum or filename is invalid. os: {}; arch: {}; "
                         "build files must be .zip.",
                         osChoices, archChoices)},
      {4043, "the file is too large (5 GB per build file, 512 MB per symbol file)."},
      {4044,
       "the chunk does not continue the upload session; gantrix resumes from the server's "
       "position."},
      {4045, "the upload session expired or was not found; run the command again."},
      {4046,
       "the checksum does not match the uploaded bytes; the file may have changed during "
       "upload."},
      {4049, "symbol files must be Breakpad .sym files with a MODULE header, or a .zip of them."},
      {4096, fmt::format("the game owner must verify their email on {} before uploading.",
                         kStoreWebHost)},
      {4150, "the media request is invalid; kind must be cover, thumbnail or gallery."},
      {4151,
       "the image does not match its slot. Thumbnail 960x540 to 1920x1080 (5 MB, 16:9), cover "
       "1024x576 to 2048x1152 (8 MB, 16:9), screenshot 1280x720 to 2048x1152 (10 MB, 16:9), "
       "avatar 256x256 to 512x512 (2 MB, square). PNG, JPEG, GIF or WebP."},
      {4152, "the gallery is full (20 images); delete one with gantrix media delete first."},
      {4153, "a public listing needs a cover and thumbnail; replace it instead of deleting."},
      {4154, "the order must list every gallery image uid exactly once (see gantrix media list)."},
      {4166, fmt::format("a filter is invalid. os: {}; arch: {}.", osChoices, archChoices)},
      {4290, "rate limited; wait a while and try again."},
      {4291, "too many open upload sessions for this game; wait for one to finish or expire."},
  }};
  return table;
}

}  // namespace

std::optional<std::string_view> errorHint(int64_t code) {
  for (const Hint& hint : hintTable()) {
    if (hint.code == code) return hint.text;
  }
  return std::nullopt;
}

Error apiError(int status, int64_t code, std::string message, Json data) {
  std::string shown = message.empty() ? fmt::format("HTTP {}", status) : message;
  std::string text =
      code != 0 ? fmt::format("API error [{}]: {}", code, shown) : "API error: " + shown;
  if (auto hint = errorHint(code)) text += fmt::format("\n  hint: {}", *hint);
  return Error(ServiceFailure{status, code, std::move(message),
                              std::make_shared<const Json>(std::move(data))},
               std::move(text));
}

bool shouldRetry(const Error& error) {
  if (error.isLasting()) return false;
  if (error.isNetwork()) return true;
  if (error.isService()) {
    int status = error.service().status;
    return status == 429 || status >= 500;
  }
  return false;
}

std::string firstLine(const Error& error) {
  const std::string& text = error.text();
  return text.substr(0, text.find('\n'));
}

}  // namespace gantrix::net
