// Every header reader on any bytes: the first byte picks the reader, the rest
// is the file. A header that reads must give a real size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "media/image_bytes.h"
#include "media/image_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  constexpr std::string_view kTypes[] = {"image/png", "image/jpeg", "image/gif", "image/webp"};
  std::string_view type = kTypes[data[0] % std::size(kTypes)];
  gantrix::MemoryImageBytes bytes(
      std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  gantrix::ImageHeader header = gantrix::readImageHeader(bytes, type);
  if (header.ok() && (header.width <= 0 || header.height <= 0)) {
    std::fprintf(stderr, "%.*s header read as %lldx%lld\n", int(type.size()), type.data(),
                 static_cast<long long>(header.width), static_cast<long long>(header.height));
    std::abort();
  }
  return 0;
}
