// Content sniffing: what a file is, told from its first bytes by the rules
// browsers use for a resource of unknown type, never from its name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gantrix {

// How many leading bytes decide the type.
inline constexpr size_t kSniffLength = 512;

// The content type of a file that begins with `header` (only the first
// kSniffLength bytes count). Always a type: "text/plain; charset=utf-8" for
// text (an empty file included), "application/octet-stream" for binary data
// that matches no signature.
std::string sniffContentType(std::string_view header);

// True for image/png, image/jpeg, image/gif and image/webp: the store's types.
bool acceptedImageType(std::string_view type);

}  // namespace gantrix
