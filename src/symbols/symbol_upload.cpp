/*
 * Uploads one symbol file or archive for a build. Both uploadSymbols forms check the build uid and
 * end in postSymbols; one takes an upload already prepared, the other prepares it from a path.
 * postSymbols settles the checksum, announces the upload, posts the form with retries and then
 * cleans up.
 */
#include "symbols/symbol_upload.h"

#include <ostream>

#include <fmt/format.h>

#include "core/error.h"
#include "net/multipart.h"
#include "net/retry.h"
#include "store/uid.h"
#include "sys/paths.h"
#include "sys/sha256.h"
#include "text/ascii_case.h"
#include "text/trim.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

// A zip travels as "symbols.zip" whatever it was called (the service keys on
// that name); a single .sym file keeps its own name.
std::string uploadName(const std::string& path) {
  // symbolExtension lower-cases, so "Game.ZIP" also travels as "symbols.zip".
  return symbolExtension(path) == ".zip" ? "symbols.zip" : baseName(path);
}

// Checks the normalized form and returns it, so upper case and outer white space are accepted but
// not sent on.
std::string checkedUID(std::string_view buildID) {
  std::string uid = normalizedBuildID(buildID);
  if (!validUID(uid)) throw usageError("--build-id must be a build uid (printed by gantrix build)");
  return uid;
}

Json postSymbols(net::Client& client, std::ostream& progress, const std::string& uid,
                 SymbolUpload& upload, const net::Pause& pause, const net::SendProgress& sent) {
  // A packed directory brings the checksum computed while zipping; a file the user gave is hashed
  // here.
  std::string checksum = upload.checksum.empty() ? calculateSHA256(upload.path) : upload.checksum;
  progress << fmt::format("Uploading {} symbol file(s) ({}) for build {}...\n", upload.count,
                          sizeText(upload.size), uid)
           << std::flush;

  const std::vector<net::FormField> fields = {{"build_id", uid}, {"checksum", checksum}};
  const std::vector<net::FormFile> files = {{.field = "file",
                                             .path = upload.path,
                                             .source = upload.openArchive(),
                                             .name = uploadName(upload.path)}};
  const std::string url = client.filesURL("/tool/upload/symbols");
  // The lambda borrows the fields, files and archive handle, so they must stay alive until the
  // last attempt ends.
  Json data = net::withRetry(
      progress, "symbols upload",
      [&] { return client.postMultipart(url, fields, files, {}, sent); }, pause);
  // Reached only on success. If the retries end in an exception, the archive stays until the
  // holder cleans up or destroys the upload.
  upload.cleanup();
  return data;
}

}  // namespace

Json uploadSymbols(net::Client& client, std::ostream& progress, std::string_view buildID,
                   SymbolUpload& upload, const net::Pause& pause, const net::SendProgress& sent) {
  return postSymbols(client, progress, checkedUID(buildID), upload, pause, sent);
}

Json uploadSymbols(net::Client& client, std::ostream& progress, std::string_view buildID,
                   const std::string& symbolPath, const net::Pause& pause,
                   const net::SendProgress& sent) {
  // The uid is checked first, so a bad one fails before a directory is walked and packed.
  std::string uid = checkedUID(buildID);
  SymbolUpload upload = prepareSymbols(symbolPath);
  return postSymbols(client, progress, uid, upload, pause, sent);
}

std::string normalizedBuildID(std::string_view buildID) {
  return lowerASCII(trimSpace(buildID));
}

}  // namespace gantrix
