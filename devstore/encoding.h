// Byte encodings the control API and the fault replies need.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devstore {

// The bytes in the gzip format (RFC 1952), as a server sends them with
// Content-Encoding: gzip.
std::string gzipBytes(std::string_view bytes);

// Standard base64 with padding; nothing when the text is not valid base64.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace devstore
