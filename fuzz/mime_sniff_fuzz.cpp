// Content sniffing always gives a type, and only the four image types count
// as images.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "media/mime_sniff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string type =
      gantrix::sniffContentType(std::string_view(reinterpret_cast<const char*>(data), size));
  if (type.empty()) {
    std::fprintf(stderr, "no content type\n");
    std::abort();
  }
  if (gantrix::acceptedImageType(type) && !type.starts_with("image/")) {
    std::fprintf(stderr, "%s taken for an image\n", type.c_str());
    std::abort();
  }
  return 0;
}
