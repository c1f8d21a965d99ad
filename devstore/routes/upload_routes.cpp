// The upload service's build-file endpoints: POST /tool/upload/files (a
// whole file in one request, or one chunk of an upload session) and POST
// /tool/upload/sessions. Bytes stream to disk; a file is accepted only when
// its SHA-256 equals the checksum the client announced, and is then recorded
// on its build with its entry names. A file that is not a sound zip is still
// recorded (its checksum proved the transfer), with status "invalid" and the
// reason, as a store that unpacks builds after the upload would report it.
#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include <fmt/format.h>

#include "judge/store_vocabulary.h"
#include "judge/zip_check.h"
#include "routes/build_records.h"
#include "routes/checks.h"
#include "routes/routes.h"
#include "routes/upload_codes.h"
#include "uid.h"
#include "upload_form.h"
#include "upload_sessions.h"

namespace devstore {
namespace {

constexpr int64_t kWrongPosition = 4044;
constexpr int64_t kSessionGone = 4045;
constexpr int64_t kTooManySessions = 4291;

constexpr int64_t kMaxBuildFile = int64_t{5} << 30;
constexpr int64_t kMaxChunk = int64_t{64} << 20;
constexpr size_t kMaxListedEntries = 1000;
constexpr size_t kMaxOpenSessions = 16;
constexpr std::chrono::hours kSessionIdle{1};

struct Refusal {
  int status;
  int64_t code;
  std::string message;
};

bool endsWithZip(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0;
}

std::optional<int64_t> decimal(const std::string& text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// What the fields of a single upload or a session opening say, checked as
// the store checks them, the build included.
std::optional<Refusal> targetProblem(const UploadTarget& target, const Store& store) {
  if (target.buildID.empty()) return Refusal{400, kBuildUnknown, "build_id is missing"};
  std::optional<Json> build = store.read([&](const Json& state) -> std::optional<Json> {
    const Json* found = storedBuild(state, target.buildID);
    return found ? std::optional<Json>(*found) : std::nullopt;
  });
  if (!build) return Refusal{404, kBuildNotFound, "no build " + target.buildID + " for this game"};
  if (!isKnownOS(target.os)) return Refusal{400, kInvalidField, "os is invalid"};
  if (!isKnownArch(target.arch)) return Refusal{400, kInvalidField, "arch is invalid"};
  if (!isChannelName(target.channel)) return Refusal{400, kInvalidField, "channel is invalid"};
  for (const char* key : {"os", "arch", "channel"}) {
    std::string registered = buildText(*build, key);
    std::string sent = key == std::string("os")     ? target.os
                       : key == std::string("arch") ? target.arch
                                                    : target.channel;
    if (!registered.empty() && registered != sent)
      return Refusal{400, kInvalidField,
                     fmt::format("{} {} is not the build's {}", key, sent, registered)};
  }
  if (!isChecksum(target.checksum))
    return Refusal{400, kInvalidField, "checksum must be 64 lower-case hexadecimal digits"};
  if (!endsWithZip(target.filename)) return Refusal{400, kInvalidField, "build files must be .zip"};
  return std::nullopt;
}

UploadTarget targetOf(const std::map<std::string, std::string>& fields) {
  auto field = [&fields](const char* name) {
    auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
  };
  return {.buildID = field("build_id"),
          .os = field("os"),
          .arch = field("arch"),
          .channel = field("channel"),
          .app = field("app"),
          .checksum = field("checksum"),
          .filename = field("filename")};
}

// What the store makes of an uploaded archive: its entry names (as many as a
// listing shows) and their count when every entry reads back sound, else the
// reason it does not.
struct ArchiveReading {
  Json entries = Json::array();
  int64_t count = 0;
  std::optional<std::string> problem;
};

ArchiveReading readArchive(const std::string& path) {
  ArchiveReading reading;
  reading.problem = checkZip(path, [&reading](const ZipEntry& entry) {
    if (reading.entries.size() < kMaxListedEntries) reading.entries.push_back(entry.name);
    ++reading.count;
  });
  if (reading.problem) reading = {.problem = reading.problem};
  return reading;
}

// Records the file on its build (a build carries one file: a new upload
// replaces it) and answers with its uid.
void acceptFile(ApiCall& call, const UploadTarget& target, int64_t size, const std::string& path,
                Json extra = Json::object()) {
  ArchiveReading archive = readArchive(path);
  std::string fileUID = newUID();
  std::string status = archive.problem ? "invalid" : "ready";
  Json record = {{"filename", target.filename},
                 {"checksum", target.checksum},
                 {"size", size},
                 {"file_uid", fileUID},
                 {"status", status},
                 {"entries", archive.entries},
                 {"entry_count", archive.count}};
  if (archive.problem) record["problem"] = *archive.problem;
  bool stored = false;
  call.store.update([&](Json& state) {
    if (Json* build = storedBuild(state, target.buildID)) {
      (*build)["files"] = Json::array({record});
      stored = true;
    }
  });
  if (!stored)
    return call.fail(404, kBuildNotFound, "no build " + target.buildID + " for this game");
  Json reply = {{"file_uid", fileUID}, {"status", status}};
  if (archive.problem) reply["problem"] = *archive.problem;
  reply.update(extra);
  call.ok(std::move(reply));
}

void singleUpload(ApiCall& call) {
  UploadForm form = readUploadForm(call, kMaxBuildFile);
  if (!form.error.empty())
    return call.fail(400, kUploadUnreadable, "the upload body could not be read: " + form.error);
  if (form.tooLarge) return call.fail(413, kTooLarge, "a build file can be at most 5 GB");
  if (!form.hasFile || form.fileField != "file")
    return call.fail(400, kUploadUnreadable, "the upload has no file part named file");
  UploadTarget target = targetOf(form.fields);
  target.filename = form.fileName;
  target.totalSize = form.fileSize;
  if (auto refusal = targetProblem(target, call.store))
    return call.fail(refusal->status, refusal->code, refusal->message);
  if (form.fileSha256 != target.checksum)
    return call.fail(400, kChecksumMismatch, "the checksum does not match the uploaded bytes",
                     {{"expected", target.checksum}, {"received", form.fileSha256}});
  acceptFile(call, target, form.fileSize, form.file.path());
}

struct ContentRange {
  int64_t first = 0;
  int64_t last = 0;
  int64_t total = 0;
};

std::optional<ContentRange> parseContentRange(const std::string& text) {
  static const std::regex pattern("bytes ([0-9]{1,19})-([0-9]{1,19})/([0-9]{1,19})");
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) return std::nullopt;
  auto first = decimal(match[1]), last = decimal(match[2]), total = decimal(match[3]);
  if (!first || !last || !total || *first > *last || *last >= *total) return std::nullopt;
  return ContentRange{*first, *last, *total};
}

// One chunk, under the session's lock so chunks of a session never overlap.
// After the last one the session is closed: its id no longer works.
void receiveChunk(ApiCall& call, UploadSession& session, const ContentRange& range) {
  if (session.closed)
    return call.fail(404, kSessionGone, "the upload session expired or was not found");
  if (range.total != session.target.totalSize)
    return call.fail(400, kUploadUnreadable,
                     fmt::format("Content-Range says {} bytes; the session is for {}", range.total,
                                 session.target.totalSize));
  if (range.first != session.received)
    return call.fail(409, kWrongPosition,
                     fmt::format("the chunk starts at byte {}; the session has {} bytes",
                                 range.first, session.received),
                     {{"current_size", session.received}});
  int64_t length = range.last - range.first + 1;
  if (length > kMaxChunk) return call.fail(413, kTooLarge, "a chunk can be at most 64 MB");

  // Summed on trial: a chunk that arrives short leaves the session as it was.
  Sha256 sum = session.sum.copy();
  FileTarget target{session.data.file(), range.first, sum};
  UploadForm form = readUploadForm(call, length, &target);
  if (!form.error.empty())
    return call.fail(400, kUploadUnreadable, "the chunk could not be read: " + form.error);
  if (form.tooLarge || !form.hasFile || form.fileField != "file" || form.fileSize != length)
    return call.fail(400, kUploadUnreadable,
                     fmt::format("the chunk must be one file part named file of the {} bytes "
                                 "that Content-Range announces",
                                 length));
  session.received = range.last + 1;
  session.sum = std::move(sum);
  if (session.received < session.target.totalSize)
    return call.ok({{"current_size", session.received}});

  session.closed = true;
  std::string received = session.sum.hex();
  if (received != session.target.checksum)
    return call.fail(400, kChecksumMismatch, "the checksum does not match the uploaded bytes",
                     {{"expected", session.target.checksum}, {"received", received}});
  session.data.file().truncate(session.target.totalSize);
  acceptFile(call, session.target, session.target.totalSize, session.data.path(),
             {{"current_size", session.received}});
}

void chunkUpload(ApiCall& call, UploadSessions& sessions, const std::string& id) {
  if (call.expireSession) sessions.close(id);
  std::shared_ptr<UploadSession> session = sessions.find(id);
  if (!session) return call.fail(404, kSessionGone, "the upload session expired or was not found");
  std::optional<ContentRange> range =
      parseContentRange(call.http.get_header_value("Content-Range"));
  if (!range)
    return call.fail(400, kUploadUnreadable, "a chunk needs Content-Range: bytes FIRST-LAST/TOTAL");
  {
    std::lock_guard lock(session->mutex);
    receiveChunk(call, *session, *range);
  }
  // Outside the session's lock: opening a session takes the two locks the
  // other way round.
  if (session->closed) sessions.close(id);
}

void openSession(ApiCall& call, UploadSessions& sessions) {
  std::optional<std::string> text = call.body.text(64 * 1024);
  if (!text) return call.fail(400, kUploadUnreadable, "the form could not be read");
  httplib::Params params;
  httplib::detail::parse_query_text(*text, params);
  std::map<std::string, std::string> fields(params.begin(), params.end());
  UploadTarget target = targetOf(fields);
  std::optional<int64_t> total = decimal(fields["total_size"]);
  if (!total || *total < 1)
    return call.fail(400, kInvalidField, "total_size must be a whole number of bytes");
  if (*total > kMaxBuildFile) return call.fail(413, kTooLarge, "a build file can be at most 5 GB");
  target.totalSize = *total;
  if (auto refusal = targetProblem(target, call.store))
    return call.fail(refusal->status, refusal->code, refusal->message);
  std::optional<std::string> id = sessions.open(target);
  if (!id) return call.fail(429, kTooManySessions, "too many open upload sessions for this game");
  std::shared_ptr<UploadSession> session = sessions.find(*id);
  call.ok({{"session_id", *id}, {"current_size", session ? session->received : 0}});
}

}  // namespace

void addUploadRoutes(Router& router) {
  auto sessions = std::make_shared<UploadSessions>(kSessionIdle, kMaxOpenSessions);
  router.add("POST", "/tool/upload/sessions",
             [sessions](ApiCall& call) { openSession(call, *sessions); });
  router.add("POST", "/tool/upload/files", [sessions](ApiCall& call) {
    std::string id = call.http.get_header_value("X-Upload-Session-ID");
    if (id.empty()) return singleUpload(call);
    chunkUpload(call, *sessions, id);
  });
}

}  // namespace devstore
