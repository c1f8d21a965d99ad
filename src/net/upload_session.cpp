/*
 * Sends one build file to the upload service, picking the route by size: up to the single-upload
 * limit as one retried multipart request, above it as a session of chunks. On the chunked route an
 * adapter binds the client, file and observer together, and runChunkedUpload calls back into it to
 * open a session and to send each range. Both routes describe the build with the same metadata,
 * once per request on the short route and once per session on the long one. The size is checked
 * before either begins.
 */
#include "net/upload_session.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "net/multipart.h"
#include "sys/paths.h"
#include "text/form.h"
#include "text/value_text.h"

namespace gantrix::net {
namespace {

// The upload service's side of the chunk loop, over one Client.
class ServiceChunks final : public ChunkService {
 public:
  ServiceChunks(Client& client, const BuildFileUpload& file, const SendProgress& sent)
      : client_(client), file_(file), sent_(sent) {}

  Json openSession() override {
    // Each form value is a list, hence the inner braces around single values.
    FormValues form{{"arch", {file_.arch}},
                    {"build_id", {file_.buildID}},
                    {"channel", {file_.channel}},
                    {"checksum", {file_.checksum}},
                    {"filename", {baseName(file_.path)}},
                    {"os", {file_.os}},
                    {"total_size", {std::to_string(file_.size)}}};
    // Left out altogether when unset, rather than sent as an empty value.
    if (!file_.app.empty()) form["app"] = {file_.app};
    return client_.postForm(client_.filesURL("/tool/upload/sessions"), form);
  }

  Json sendChunk(const std::string& sessionID, int64_t position, int64_t length) override {
    // Told in bytes of the whole file rather than of the chunk's request body.
    SendProgress whole;
    // Without an observer `whole` stays empty, so the client is handed no callback that would call
    // an empty function.
    if (sent_)
      whole = [this, position, length](int64_t sent, int64_t) {
        // The body also carries multipart framing, so `sent` can exceed the chunk. For a 16 MiB
        // chunk at position 16 MiB, a count a little over 16 MiB is still reported as 32 MiB, not
        // as bytes of the next chunk.
        sent_(position + std::min(sent, length), file_.size);
      };
    FormFile chunk{.field = "file",
                   .path = file_.path,
                   .source = file_.file,
                   .offset = position,
                   .length = length};
    // The form fields stay empty: the session ID ties the chunk to the metadata given when the
    // session was opened.
    return client_.postMultipart(client_.filesURL("/tool/upload/files"), {}, {chunk},
                                 {{"X-Upload-Session-ID", sessionID},
                                  {"Content-Range", contentRange(position, length, file_.size)}},
                                 whole);
  }

 private:
  // All three are borrowed and must outlive this object; uploadInChunks keeps it on the stack for
  // a single upload.
  Client& client_;
  const BuildFileUpload& file_;
  const SendProgress& sent_;
};

std::vector<FormField> singleUploadFields(const BuildFileUpload& file) {
  std::vector<FormField> fields{{"build_id", file.buildID},
                                {"os", file.os},
                                {"arch", file.arch},
                                {"channel", file.channel},
                                {"checksum", file.checksum}};
  if (!file.app.empty()) fields.push_back({"app", file.app});
  return fields;
}

}  // namespace

Json uploadBuildFile(Client& client, std::ostream& progress, const BuildFileUpload& file,
                     const Pause& pause, const SendProgress& sent) {
  if (file.size < 1 || file.size > kMaxBuildFileSize)
    throw usageError(fmt::format("{} is {}; build files must be between 1 byte and 5 GB", file.path,
                                 sizeText(file.size)));
  // A file of exactly 64 MiB still goes out as one request.
  if (file.size > kSingleUploadLimit) return uploadInChunks(client, progress, file, pause, sent);
  std::string url = client.filesURL("/tool/upload/files");
  std::vector<FormField> fields = singleUploadFields(file);
  Json reply = withRetry(
      progress, "upload",
      [&] {
        return client.postMultipart(
            url, fields, {{.field = "file", .path = file.path, .source = file.file}}, {}, sent);
      },
      pause);
  // Outside the retry, so a reply refused here does not cause the file to be sent again.
  checkCompleted(reply);
  return reply;
}

Json uploadInChunks(Client& client, std::ostream& progress, const BuildFileUpload& file,
                    const Pause& pause, const SendProgress& sent) {
  ServiceChunks service(client, file, sent);
  return runChunkedUpload(service, progress, file.size, pause);
}

}  // namespace gantrix::net
