/*
 * Turns a streamed multipart body into a FormUpload. Chunks of the body go to a MultipartReader,
 * which calls back into a part handler; that handler collects field text, counts the file's bytes
 * and passes them straight to the caller's callback. A broken rule is only noted there, and
 * becomes the error reply once the body has been read. File bytes are therefore handed out before
 * the body is known to be sound, so a caller must discard them when nothing is returned.
 */
#include "routes/form_upload.h"

#include "multipart.h"

namespace devstore {
namespace {

constexpr size_t kMaxFieldValue = 64 * 1024;

class UploadParts : public MultipartHandler {
 public:
  UploadParts(const std::string& fileField, const std::function<void(std::string_view)>& onFile)
      : fileField_(fileField), onFile_(onFile) {}

  void partBegin(const PartHeader& header) override {
    inFile_ = header.filename.has_value() || header.name == fileField_;
    if (upload.filename) {
      problem = inFile_ ? "the body holds more than one file" : "a form field comes after the file";
    } else if (inFile_) {
      if (header.name != fileField_) problem = "the file part must be named " + fileField_;
      upload.filename = header.filename.value_or("");
    } else {
      // A map's elements do not move, so this pointer stays good while fields are added. A
      // repeated name reaches the same text: its bytes are appended, and the limit counts them
      // together.
      field_ = &upload.fields[header.name];
    }
  }

  void partData(std::string_view bytes) override {
    // This must come first: a part refused in partBegin may have left field_ null, and its bytes
    // must not reach the caller.
    if (!problem.empty()) return;
    if (inFile_) {
      upload.fileSize += static_cast<int64_t>(bytes.size());
      onFile_(bytes);
    } else if (field_->size() + bytes.size() <= kMaxFieldValue) {
      field_->append(bytes);
    } else {
      problem = "a form field is longer than 64 KiB";
    }
  }

  void partEnd() override { field_ = nullptr; }

  FormUpload upload;
  std::string problem;

 private:
  const std::string& fileField_;
  const std::function<void(std::string_view)>& onFile_;
  bool inFile_ = false;
  std::string* field_ = nullptr;
};

}  // namespace

std::optional<FormUpload> readFormUpload(ApiCall& call, const std::string& fileField,
                                         const std::function<void(std::string_view)>& onFile) {
  BoundaryResult boundary = boundaryOf(call.http.get_header_value("Content-Type"));
  if (!boundary.error.empty()) {
    call.fail(400, kBodyUnreadable, boundary.error);
    return std::nullopt;
  }
  UploadParts parts(fileField, onFile);
  MultipartReader reader(boundary.boundary, parts);
  bool whole = call.body.stream([&](std::string_view bytes) { return reader.feed(bytes); });
  if (!whole || !reader.finish()) {
    std::string why = reader.error().empty() ? "the body ended early" : reader.error();
    call.fail(400, kBodyUnreadable, "the upload body could not be read: " + why);
    return std::nullopt;
  }
  if (!parts.problem.empty()) {
    call.fail(400, kBodyUnreadable, parts.problem);
    return std::nullopt;
  }
  if (!parts.upload.filename) {
    call.fail(400, kBodyUnreadable, "the body has no " + fileField + " part");
    return std::nullopt;
  }
  return std::move(parts.upload);
}

}  // namespace devstore
