// An upload route's view of a multipart/form-data body, read as it streams:
// the text fields before the file (kept), the one file part (handed on in
// pieces, never held), and whether the body was sound. The store requires
// the form fields before the file and answers 4037 otherwise.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "api.h"

namespace devstore {

inline constexpr int64_t kBodyUnreadable = 4037;

struct FormUpload {
  std::map<std::string, std::string> fields;
  std::optional<std::string> filename;  // set once the file part began
  int64_t fileSize = 0;
};

// Streams the body: fields are collected, the bytes of the part named
// `fileField` go to `onFile`. Gives nothing, with the error reply set, when
// the body is not multipart, is malformed or cut short, has no file part,
// has a second file part or a field after the file.
std::optional<FormUpload> readFormUpload(ApiCall& call, const std::string& fileField,
                                         const std::function<void(std::string_view)>& onFile);

}  // namespace devstore
