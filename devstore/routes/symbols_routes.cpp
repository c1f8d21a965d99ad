#include <regex>
#include <string>

#include "archive/zip_reader.h"
#include "core/error.h"
#include "routes/build_records.h"
#include "routes/routes.h"
#include "routes/upload_codes.h"
#include "symbols/symbol_files.h"
#include "upload_form.h"

namespace devstore {
namespace {

constexpr int64_t kNotSymbols = 4049;

bool isChecksum(const std::string& text) {
  static const std::regex hex64("[0-9a-f]{64}");
  return std::regex_match(text, hex64);
}

// The names of the .sym files an upload carries: the file itself when it is
// a .sym with a MODULE line, else the .sym entries of its central directory;
// none when it holds none or is no zip.
Json symbolNames(const std::string& path, const std::string& fileName) {
  Json names = Json::array();
  if (gantrix::symbolExtension(fileName) == ".sym") {
    try {
      gantrix::checkSymHeader(path);
      names.push_back(fileName);
    } catch (const gantrix::Error&) {
    }
    return names;
  }
  try {
    gantrix::FileHandle file = gantrix::FileHandle::openRead(path);
    gantrix::readCentralDirectory(file, [&](const gantrix::CentralEntry& entry) {
      if (!entry.isDirectory() && gantrix::symbolExtension(entry.name) == ".sym")
        names.push_back(entry.name);
    });
  } catch (const std::exception&) {
    return Json::array();
  }
  return names;
}

void uploadSymbols(ApiCall& call) {
  UploadForm form = readUploadForm(call, gantrix::kMaxSymbolUploadSize);
  if (!form.error.empty())
    return call.fail(400, kUploadUnreadable, "the upload body could not be read: " + form.error);
  if (form.tooLarge) return call.fail(413, kTooLarge, "a symbols upload can be at most 1 GB");
  const std::string uid = form.fields["build_id"];
  if (uid.empty()) return call.fail(400, kBuildUnknown, "build_id is missing");
  bool known =
      call.store.read([&](const Json& state) { return storedBuild(state, uid) != nullptr; });
  if (!known) return call.fail(404, kBuildNotFound, "no build " + uid + " for this game");
  const std::string checksum = form.fields["checksum"];
  if (!isChecksum(checksum))
    return call.fail(400, kInvalidField, "checksum must be 64 lower-case hexadecimal digits");
  if (!form.hasFile || form.fileField != "file")
    return call.fail(400, kUploadUnreadable, "the upload has no file part named file");
  if (checksum != form.fileSha256)
    return call.fail(400, kChecksumMismatch, "the checksum does not match the uploaded bytes",
                     {{"expected", checksum}, {"received", form.fileSha256}});
  Json names = symbolNames(form.file.path(), form.fileName);
  const int count = static_cast<int>(names.size());
  if (count == 0)
    return call.fail(422, kNotSymbols, "no Breakpad symbol files in " + form.fileName);

  call.store.update([&](Json& state) {
    if (Json* build = storedBuild(state, uid)) (*build)["symbols"] = count;
  });
  call.ok({{"build_id", uid}, {"count", count}, {"symbols", names}});
}

}  // namespace

void addSymbolsRoutes(Router& router) {
  router.add("POST", "/tool/upload/symbols", uploadSymbols);
}

}  // namespace devstore
