/*
 * Checks an image against a slot and throws a usage error at the first rule it breaks. checkImage
 * opens the file, rules out a directory and hands the file to checkImageContent, which takes size,
 * type and dimensions in that order. Sniffing and header reading pull from the same bytes, so a
 * rewind stands between them. Errors from opening the file or asking for its information are
 * thrown again as usage errors that name the path.
 */
#include "media/image_check.h"

#include <fmt/format.h>

#include "core/error.h"
#include "media/image_file.h"
#include "media/image_header.h"
#include "media/mime_sniff.h"
#include "sys/file_handle.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

// The first bytes, for sniffing; a read error only means fewer bytes.
std::string leadingBytes(ImageBytes& bytes) {
  std::string header(kSniffLength, '\0');
  size_t have = 0;
  // One read may return fewer bytes than asked, so this repeats until the buffer is full or a read
  // gives 0.
  while (have < header.size()) {
    size_t count = bytes.read(header.data() + have, header.size() - have);
    if (count == 0) break;
    have += count;
  }
  // Cuts off the unfilled zeros, which would otherwise be sniffed as content.
  header.resize(have);
  return header;
}

void checkSize(std::string_view name, int64_t size, const ImageSlot& slot) {
  if (size > slot.maxBytes)
    throw usageError(fmt::format("{} is {}; {} must be at most {}", name, sizeText(size),
                                 slot.article(), imageByteText(slot.maxBytes)));
}

std::string checkType(std::string_view name, ImageBytes& bytes, const ImageSlot& slot) {
  std::string type = sniffContentType(leadingBytes(bytes));
  if (!acceptedImageType(type))
    throw usageError(
        fmt::format("{} is {}; {} must be PNG, JPEG, GIF or WebP", name, type, slot.article()));
  return type;
}

void checkDimensions(std::string_view name, int64_t width, int64_t height, const ImageSlot& slot) {
  if (width < slot.minW || height < slot.minH)
    throw usageError(fmt::format("{} is {}x{}; {}'s minimum is {}x{}", name, width, height,
                                 slot.article(), slot.minW, slot.minH));
  if (width > slot.maxW || height > slot.maxH)
    throw usageError(fmt::format("{} is {}x{}; {}'s maximum is {}x{}", name, width, height,
                                 slot.article(), slot.maxW, slot.maxH));
  // The minimum test above has already refused a zero height.
  double ratio = static_cast<double>(width) / static_cast<double>(height);
  // The ratio is width over height, so 1920x1080 gives about 1.78; a ratio equal to either limit
  // passes.
  if (ratio < slot.ratioMin || ratio > slot.ratioMax)
    throw usageError(fmt::format("{} is {}x{}; {} must be {}", name, width, height, slot.article(),
                                 slot.shape()));
}

}  // namespace

void checkImageContent(std::string_view name, ImageBytes& bytes, int64_t size,
                       const ImageSlot& slot) {
  // This test needs no bytes, so an oversized image is refused before anything is read from it.
  checkSize(name, size, slot);
  std::string type = checkType(name, bytes, slot);
  std::string error;
  // checkType has moved past the first bytes, and the header reader needs them again.
  if (!bytes.rewind(error)) throw usageError(fmt::format("cannot read image {}: {}", name, error));
  ImageHeader header = readImageHeader(bytes, type);
  if (!header.ok())
    throw usageError(fmt::format("{} could not be decoded as an image: {}", name, header.error));
  checkDimensions(name, header.width, header.height, slot);
}

void checkImage(const std::string& path, const ImageSlot& slot) {
  FileHandle handle;
  try {
    handle = FileHandle::openRead(path);
  } catch (const Error& error) {
    throw usageError(fmt::format("cannot open image {}: {}", path, error.text()));
  }
  FileInfo info;
  try {
    info = handle.info();
  } catch (const Error& error) {
    throw usageError(fmt::format("cannot read image {}: {}", path, error.text()));
  }
  if (info.directory) throw usageError(fmt::format("{} is a directory, not an image", path));
  // The handle is given away here, so its information had to be taken before; `file` closes it
  // when the check returns or throws.
  ImageFile file(std::move(handle), info.size);
  checkImageContent(path, file, info.size, slot);
}

}  // namespace gantrix
