/*
 * Feeds a request body piece by piece to a MultipartReader, whose callbacks let FormHandler sort
 * the parts into an UploadForm. Text parts collect in memory; file bytes are hashed and written as
 * they pass, to a new temporary file or to the caller's FileTarget. Failures end up in form.error,
 * except an oversized file, which sets only tooLarge.
 */
#include "upload_form.h"

#include <memory>

#include "multipart.h"
#include "sha256.h"

namespace devstore {
namespace {

constexpr size_t kMaxFieldSize = 64 * 1024;

class FormHandler final : public MultipartHandler {
 public:
  FormHandler(UploadForm& form, int64_t maxFileSize, FileTarget* target)
      : form_(form), maxFileSize_(maxFileSize), target_(target) {}

  void partBegin(const PartHeader& header) override {
    inFile_ = header.filename.has_value();
    if (!inFile_) {
      if (form_.hasFile) refuse("the file field must come after the form fields");
      // A std::map keeps its elements in place, so this pointer stays valid as fields are added. A
      // repeated name starts again from empty, so the last one wins.
      field_ = &form_.fields[header.name];
      field_->clear();
      return;
    }
    if (form_.hasFile) refuse("the form has more than one file");
    form_.hasFile = true;
    form_.fileField = header.name;
    form_.fileName = *header.filename;
    if (target_ != nullptr) {
      target_->file.seek(target_->offset);
      return;
    }
    form_.file = gantrix::TempFile::createNamed("devstore-upload-*.part");
    sha_ = std::make_unique<Sha256>();
  }

  void partData(std::string_view bytes) override {
    if (!inFile_) {
      if (field_ != nullptr && field_->size() + bytes.size() <= kMaxFieldSize)
        field_->append(bytes);
      return;
    }
    // Checked before hashing and writing, so a piece that would cross the limit leaves both
    // untouched. With a limit of 10 and 8 bytes held, 2 more fit, while 3 set tooLarge.
    if (form_.fileSize + static_cast<int64_t>(bytes.size()) > maxFileSize_) {
      form_.tooLarge = true;
      return;
    }
    form_.fileSize += static_cast<int64_t>(bytes.size());
    Sha256& sha = target_ != nullptr ? target_->sha : *sha_;
    gantrix::FileHandle& file = target_ != nullptr ? target_->file : form_.file.file();
    sha.update(bytes);
    file.writeAll(bytes.data(), bytes.size());
  }

  void partEnd() override {
    // sha_ exists only without a target; otherwise the caller's own sum holds the result.
    if (inFile_ && sha_) form_.fileSha256 = sha_->hex();
    inFile_ = false;
    field_ = nullptr;
  }

  // Set by the handler: a form the reader accepts but an upload must not have.
  const std::string& refusal() const { return refusal_; }
  bool stop() const { return !refusal_.empty() || form_.tooLarge; }

 private:
  void refuse(std::string why) {
    if (refusal_.empty()) refusal_ = std::move(why);
  }

  UploadForm& form_;
  int64_t maxFileSize_;
  FileTarget* target_;
  bool inFile_ = false;
  std::string* field_ = nullptr;
  std::unique_ptr<Sha256> sha_;
  std::string refusal_;
};

}  // namespace

UploadForm readUploadForm(ApiCall& call, int64_t maxFileSize, FileTarget* target) {
  UploadForm form;
  BoundaryResult boundary = boundaryOf(call.http.get_header_value("Content-Type"));
  if (!boundary.error.empty()) {
    form.error = boundary.error;
    return form;
  }
  FormHandler handler(form, maxFileSize, target);
  MultipartReader reader(boundary.boundary, handler);
  try {
    bool whole = call.body.stream(
        [&](std::string_view bytes) { return reader.feed(bytes) && !handler.stop(); });
    // A refusal or an oversized file also makes stream stop early, so both are tested before an
    // unfinished body is reported as one that ended early.
    if (!handler.refusal().empty())
      form.error = handler.refusal();
    else if (form.tooLarge)
      return form;
    else if (!whole)
      form.error = reader.error().empty() ? "the body ended early" : reader.error();
    else if (!reader.finish())
      form.error = reader.error();
  } catch (const std::exception& error) {
    // Storing takes the temporary file and its writes (gantrix::Error) and the
    // emulator's own checksum (std::runtime_error); either way the client
    // gets an answer instead of a dropped request.
    form.error = std::string("the upload could not be stored: ") + error.what();
  }
  // Callers go on to read the temporary file by its path. A target's file belongs to the caller
  // and stays open.
  if (form.hasFile && target == nullptr) form.file.closeFile();
  return form;
}

}  // namespace devstore
