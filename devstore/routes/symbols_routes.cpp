// POST /tool/upload/symbols: Breakpad symbols for a build, one .sym file or a
// zip of them. The store reads what it would symbolicate with: the MODULE
// line of every .sym file, and every entry of a zip inflated and checked.
#include <fstream>
#include <optional>
#include <string>
#include <variant>

#include "judge/symbol_file.h"
#include "judge/zip_check.h"
#include "routes/build_records.h"
#include "routes/checks.h"
#include "routes/routes.h"
#include "routes/upload_codes.h"
#include "upload_form.h"

namespace devstore {
namespace {

constexpr int64_t kNotSymbols = 4049;
constexpr int64_t kMaxSymbolsUpload = int64_t{1} << 30;

std::string firstLineOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);
  return line;
}

// The names of the .sym files an upload carries (the file itself, or the .sym
// entries of a zip), or why they cannot be taken.
std::variant<Json, std::string> symbolNames(const std::string& path, const std::string& fileName) {
  Json names = Json::array();
  if (hasSymExtension(fileName)) {
    if (!isModuleLine(firstLineOf(path))) return fileName + " does not start with a MODULE line";
    names.push_back(fileName);
    return names;
  }
  std::optional<std::string> notModule;
  std::optional<std::string> problem = checkZip(path, [&](const ZipEntry& entry) {
    if (entry.directory || !hasSymExtension(entry.name)) return;
    if (!isModuleLine(entry.firstLine) && !notModule)
      notModule = entry.name + " in " + fileName + " does not start with a MODULE line";
    names.push_back(entry.name);
  });
  if (problem) return fileName + " is not a sound zip: " + *problem;
  if (notModule) return *notModule;
  if (names.empty()) return "no Breakpad symbol files in " + fileName;
  return names;
}

void uploadSymbols(ApiCall& call) {
  UploadForm form = readUploadForm(call, kMaxSymbolsUpload);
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
  std::variant<Json, std::string> judged = symbolNames(form.file.path(), form.fileName);
  if (const std::string* refusal = std::get_if<std::string>(&judged))
    return call.fail(422, kNotSymbols, *refusal);
  const Json& names = std::get<Json>(judged);
  const int count = static_cast<int>(names.size());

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
