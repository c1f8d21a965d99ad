/*
 * Gathers what the log shows of a body while its chunks pass, without holding the whole of it. The
 * constructor picks a kind from the content type, feed takes each chunk, and summary builds the
 * JSON after the last one. For multipart bodies MultipartRecord is both owner and handler of a
 * MultipartReader: bytes go into the reader, which calls back with part headers and data that
 * collect in parts_.
 */
#include "body_record.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "multipart.h"

namespace devstore {
namespace {

std::string mediaType(std::string_view contentType) {
  // Without a semicolon find gives npos, and min turns that into the full length.
  // "Multipart/Form-Data; boundary=x" becomes "multipart/form-data".
  std::string type(contentType.substr(0, std::min(contentType.find(';'), contentType.size())));
  type.erase(
      std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }),
      type.end());
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return type;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// The parts of a multipart body as the log shows them.
class MultipartRecord : public MultipartHandler {
 public:
  explicit MultipartRecord(std::string boundary) : reader_(std::move(boundary), *this) {}

  void feed(std::string_view bytes) { reader_.feed(bytes); }
  bool finish() { return reader_.finish(); }
  const std::string& error() const { return reader_.error(); }

  Json parts() const {
    Json list = Json::array();
    for (const Part& part : parts_) list.push_back(part.summary());
    return list;
  }

  void partBegin(const PartHeader& header) override {
    parts_.emplace_back();
    parts_.back().header = header;
  }
  // Relies on partBegin having come first, as back() on an empty vector is undefined.
  void partData(std::string_view bytes) override { parts_.back().feed(bytes); }
  void partEnd() override {}

 private:
  struct Part {
    PartHeader header;
    int64_t size = 0;
    // Copies of a Part share this object, so the running checksum survives when the vector grows
    // and relocates its parts.
    std::shared_ptr<Sha256> sum = std::make_shared<Sha256>();
    std::string value;

    void feed(std::string_view bytes) {
      size += static_cast<int64_t>(bytes.size());
      sum->update(bytes);
      // A part without a file name is a form field: keep its value.
      if (!header.filename && value.size() < kMaxRecordedText)
        value.append(bytes.substr(0, kMaxRecordedText - value.size()));
    }

    Json summary() const {
      Json out = {{"name", header.name}};
      if (header.filename) out["filename"] = *header.filename;
      if (header.contentType) out["content_type"] = *header.contentType;
      out["headers"] = header.lines;
      out["size"] = size;
      out["sha256"] = sum->hex();
      // A longer field was stored cut, so its value is left out: one of 1048577 bytes shows its
      // size and checksum alone.
      if (!header.filename && size <= static_cast<int64_t>(kMaxRecordedText)) out["value"] = value;
      return out;
    }
  };

  MultipartReader reader_;
  std::vector<Part> parts_;
};

BodyRecord::BodyRecord(std::string_view contentType) {
  std::string type = mediaType(contentType);
  if (type == "multipart/form-data") {
    kind_ = Kind::Multipart;
    BoundaryResult boundary = boundaryOf(contentType);
    // A bad boundary leaves multipart_ null. Size and checksum are still counted, and summary
    // reports the error in place of the parts.
    if (boundary.error.empty())
      multipart_ = std::make_unique<MultipartRecord>(boundary.boundary);
    else
      multipartError_ = boundary.error;
  } else if (type == "application/json" || endsWith(type, "+json")) {
    kind_ = Kind::Json;
  } else if (type == "application/x-www-form-urlencoded" || type.rfind("text/", 0) == 0) {
    kind_ = Kind::Text;
  }
}

// Defined here because the header just declares MultipartRecord, and unique_ptr needs the full
// type to delete it.
BodyRecord::~BodyRecord() = default;

void BodyRecord::feed(std::string_view bytes) {
  size_ += static_cast<int64_t>(bytes.size());
  sum_.update(bytes);
  if (multipart_) multipart_->feed(bytes);
  if (kind_ == Kind::Text || kind_ == Kind::Json) {
    // Text over the limit is dropped whole, not shortened, and textCut_ stops later small chunks
    // from starting it afresh. Exactly 1 MiB is still kept.
    if (text_.size() + bytes.size() > kMaxRecordedText) {
      textCut_ = true;
      text_.clear();
    }
    if (!textCut_) text_.append(bytes);
  }
}

Json BodyRecord::summary(bool complete) {
  Json out = {{"size", size_}, {"sha256", sum_.hex()}, {"complete", complete}};
  if ((kind_ == Kind::Text || kind_ == Kind::Json) && !textCut_) {
    out["text"] = text_;
    if (kind_ == Kind::Json) {
      // Text that does not parse is still logged as text, just without the json field.
      Json parsed = Json::parse(text_, nullptr, false);
      if (!parsed.is_discarded()) out["json"] = std::move(parsed);
    }
  }
  if (kind_ == Kind::Multipart) {
    if (multipart_) {
      // Finishing must come before error() is read below, since it can find a fault that the
      // chunks alone did not show.
      if (complete) multipart_->finish();
      out["parts"] = multipart_->parts();
      if (!multipart_->error().empty()) out["error"] = multipart_->error();
    } else {
      out["error"] = multipartError_;
    }
  }
  return out;
}

}  // namespace devstore
