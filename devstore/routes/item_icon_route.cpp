// Item icons: a square PNG, JPEG, GIF or WebP image, decoded in full by the
// store to learn its real size.
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "judge/image_decode.h"
#include "routes/checks.h"
#include "routes/item_records.h"
#include "routes/routes.h"
#include "routes/upload_codes.h"
#include "upload_form.h"

namespace devstore {
namespace {

// Icons are small; anything larger is refused without keeping it.
constexpr int64_t kMaxIcon = 2 * 1024 * 1024;

struct ImageInfo {
  std::string extension;  // empty when the bytes are no image we take
  int64_t width = 0;
  int64_t height = 0;
};

// Goes by the bytes, not by a file name or content type. An unknown format and a failed decode
// both give an empty extension, so the caller has a single case to test.
ImageInfo imageInfo(const std::string& bytes) {
  std::optional<ImageFormat> format = imageFormatOf(bytes);
  if (!format) return {};
  DecodedImage image = decodeImage(bytes, *format);
  if (!image.ok()) return {};
  return {std::string(extensionOf(*format)), image.width, image.height};
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void uploadIcon(ApiCall& call) {
  // The checks run from the upload as a whole down to its content, so an oversized file is refused
  // before it is read into memory and decoded.
  UploadForm form = readUploadForm(call, kMaxIcon);
  if (!form.error.empty())
    return call.fail(400, kUploadUnreadable, "the upload body could not be read: " + form.error);
  if (form.tooLarge) return call.fail(413, kBodyTooLarge, "the icon is larger than 2 MB");
  if (!form.hasFile || form.fileField != "file")
    return call.fail(400, kUploadUnreadable, "the upload has no file part named file");
  // Parsing without exceptions turns bad text into a discarded value, which isPositive refuses.
  // The field must be a bare integer: 7 passes, while 7.0 or a quoted "7" does not.
  Json id = Json::parse(form.fields["itemdef_id"], nullptr, false);
  if (!isPositive(id)) return call.fail(400, kBadRequest, "itemdef_id must be a positive integer");
  ImageInfo info = imageInfo(fileBytes(form.file.path()));
  // This has to precede the square test: a failed decode leaves 0 by 0, which would pass as
  // square.
  if (info.extension.empty())
    return call.fail(400, kBadRequest, "the icon must be a PNG, JPEG, GIF or WebP image");
  if (info.width != info.height)
    return call.fail(400, kBadRequest,
                     "the icon must be square; it is " + std::to_string(info.width) + "x" +
                         std::to_string(info.height));
  std::string url = "http://" + call.http.get_header_value("Host") + "/cdn/items/" + idText(id) +
                    "." + info.extension;
  // Only icon_url is written to the definition; the width and height go into the reply and are not
  // stored.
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
