// What the request log keeps of a body, gathered while the body streams past:
// its size and SHA-256 always; the text of a JSON, form or text body up to
// 1 MiB; the parts of a multipart body with their own sizes and checksums.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "json.h"
#include "sha256.h"

namespace devstore {

inline constexpr size_t kMaxRecordedText = 1024 * 1024;

class MultipartRecord;

class BodyRecord {
 public:
  explicit BodyRecord(std::string_view contentType);
  ~BodyRecord();

  void feed(std::string_view bytes);
  // The log's view of the body. `complete` says the whole body arrived; a
  // multipart body is only checked for its closing boundary when it did.
  Json summary(bool complete);

 private:
  enum class Kind { Bytes, Text, Json, Multipart };

  Kind kind_ = Kind::Bytes;
  int64_t size_ = 0;
  Sha256 sum_;
  std::string text_;
  bool textCut_ = false;
  std::unique_ptr<MultipartRecord> multipart_;
  std::string multipartError_;
};

}  // namespace devstore
