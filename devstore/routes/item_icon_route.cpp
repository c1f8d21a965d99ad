// Item icons: a square PNG, JPEG, GIF or WebP image, judged from its bytes.
// stb's own code trips GCC's flow analysis once inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#include <stb_image.h>
#pragma GCC diagnostic pop
#include <webp/decode.h>

#include <fstream>
#include <sstream>
#include <string>

#include "routes/checks.h"
#include "routes/item_records.h"
#include "routes/routes.h"
#include "upload_form.h"

namespace devstore {
namespace {

// Icons are small; anything larger is refused without keeping it.
constexpr int64_t kMaxIcon = 2 * 1024 * 1024;
constexpr int64_t kUploadUnreadable = 4037;

struct ImageInfo {
  std::string extension;  // empty when the bytes are no image we take
  int width = 0;
  int height = 0;
};

ImageInfo imageInfo(const std::string& bytes) {
  ImageInfo info;
  auto data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0) {
    if (WebPGetInfo(data, bytes.size(), &info.width, &info.height)) info.extension = "webp";
    return info;
  }
  int components = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(bytes.size()), &info.width, &info.height,
                             &components))
    return info;
  info.extension = bytes.compare(0, 3, "GIF") == 0       ? "gif"
                   : bytes.compare(0, 4, "\x89PNG") == 0 ? "png"
                                                         : "jpg";
  return info;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void uploadIcon(ApiCall& call) {
  UploadForm form = readUploadForm(call, kMaxIcon);
  if (!form.error.empty())
    return call.fail(400, kUploadUnreadable, "the upload body could not be read: " + form.error);
  if (form.tooLarge) return call.fail(413, kBodyTooLarge, "the icon is larger than 2 MB");
  if (!form.hasFile || form.fileField != "file")
    return call.fail(400, kUploadUnreadable, "the upload has no file part named file");
  Json id = Json::parse(form.fields["itemdef_id"], nullptr, false);
  if (!isPositive(id)) return call.fail(400, kBadRequest, "itemdef_id must be a positive integer");
  ImageInfo info = imageInfo(fileBytes(form.file.path()));
  if (info.extension.empty())
    return call.fail(400, kBadRequest, "the icon must be a PNG, JPEG, GIF or WebP image");
  if (info.width != info.height)
    return call.fail(400, kBadRequest,
                     "the icon must be square; it is " + std::to_string(info.width) + "x" +
                         std::to_string(info.height));
  std::string url = "http://" + call.http.get_header_value("Host") + "/cdn/items/" + idText(id) +
                    "." + info.extension;
  call.store.update([&](Json& state) {
    Json* item = findItem(arrayIn(state, "items"), id);
    if (!item) return call.fail(404, kNotFound, "no item definition " + idText(id));
    (*item)["icon_url"] = url;
    call.ok(
        {{"itemdef_id", id}, {"icon_url", url}, {"width", info.width}, {"height", info.height}});
  });
}

}  // namespace

void addItemIconRoutes(Router& router) {
  router.add("POST", "/tool/items/icon", uploadIcon);
}

}  // namespace devstore
