/*
 * Checks images against their slots and sends them as multipart requests. Single commands enter
 * through addMedia, which validates the whole batch before it builds a request. A build file
 * enters through uploadMediaSpec, which splits its images into batches and calls addMedia for each
 * in turn.
 */
#include "media/media_upload.h"

#include <algorithm>
#include <ostream>

#include <fmt/format.h>

#include "core/error.h"
#include "media/image_check.h"
#include "media/image_slot.h"
#include "net/multipart.h"
#include "text/terminal_text.h"

namespace gantrix {
namespace {

const ImageSlot& slotForBatch(std::string_view kind, size_t count) {
  if (kind == "gallery") {
    if (count < 1 || count > kGalleryBatch)
      throw usageError(fmt::format("add 1-{} gallery images at a time", kGalleryBatch));
  } else if (kind == "cover" || kind == "thumbnail") {
    if (count != 1) throw usageError(fmt::format("{} takes exactly one image", kind));
  } else {
    throw usageError("kind must be cover, thumbnail or gallery");
  }
  // The branches above let through just the kinds slotOfKind knows, so the pointer is not null
  // here. A new kind has to be added in both places.
  return *slotOfKind(kind);
}

// Leaving the position out is what asks for an append: 0 is sent as "0", while -1 adds no field.
std::vector<net::FormField> mediaFields(std::string_view kind, int64_t position) {
  std::vector<net::FormField> fields = {{"kind", std::string(kind)}};
  if (kind == "gallery" && position >= 0) fields.push_back({"position", std::to_string(position)});
  return fields;
}

std::vector<net::FormFile> mediaFiles(const std::vector<std::string>& paths) {
  std::vector<net::FormFile> files;
  for (const std::string& path : paths) files.push_back({.field = "file", .path = path});
  return files;
}

}  // namespace

void checkMediaBatch(std::string_view kind, const std::vector<std::string>& paths,
                     int64_t position) {
  const ImageSlot& slot = slotForBatch(kind, paths.size());
  // Only the upper bound is tested, because negative values mean append.
  if (position > kHighestGalleryIndex)
    throw usageError(fmt::format("--position must be 0-{}", kHighestGalleryIndex));
  for (const std::string& path : paths) checkImage(path, slot);
}

MediaState addMedia(net::Client& client, std::string_view kind,
                    const std::vector<std::string>& paths, int64_t position) {
  checkMediaBatch(kind, paths, position);
  return parseMedia(client.postMultipart(client.buildURL("/tool/media"),
                                         mediaFields(kind, position), mediaFiles(paths)));
}

std::optional<MediaState> uploadMediaSpec(net::Client& client,
                                          const std::optional<MediaSpec>& media,
                                          const std::vector<std::string>& images,
                                          std::ostream& progress) {
  std::optional<MediaState> last;
  std::vector<std::string> gallery = images;
  if (media) {
    gallery.insert(gallery.end(), media->gallery.begin(), media->gallery.end());
    for (const auto& [kind, path] :
         {std::pair<std::string_view, const std::string&>{"cover", media->cover},
          {"thumbnail", media->thumbnail}}) {
      // An empty path means the build file names no such image, so the current one is left alone.
      if (path.empty()) continue;
      progress << fmt::format("Uploading {} {}...\n", kind, terminalText(path));
      last = addMedia(client, kind, {path}, -1);
    }
  }
  // With 23 images the batches start at 0, 10 and 20 and hold 10, 10 and 3; std::min keeps the
  // last one inside the list.
  for (size_t start = 0; start < gallery.size(); start += kGalleryBatch) {
    size_t end = std::min(gallery.size(), start + kGalleryBatch);
    std::vector<std::string> batch(gallery.begin() + start, gallery.begin() + end);
    progress << fmt::format("Uploading {} gallery image(s)...\n", batch.size());
    // Each batch is appended after the one before it, which keeps the list order across requests.
    // Each reply replaces the previous one in last.
    last = addMedia(client, "gallery", batch, -1);
  }
  return last;
}

}  // namespace gantrix
