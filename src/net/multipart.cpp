#include "net/multipart.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "core/error.h"
#include "sys/paths.h"
#include "sys/random_bytes.h"
#include "text/value_text.h"

namespace gantrix::net {
namespace {

constexpr std::string_view kCRLF = "\r\n";

// A text field's name escaped as the form writer does: only \ and ".
std::string escapeQuotes(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// The boundary line that opens a part: the first part has no leading CRLF.
void openPart(std::string& framing, const std::string& boundary, bool first) {
  if (!first) framing += kCRLF;
  framing += "--" + boundary + std::string(kCRLF);
}

void writeFieldPart(std::string& framing, const std::string& boundary, bool first,
                    const FormField& field) {
  openPart(framing, boundary, first);
  framing += "Content-Disposition: form-data; name=\"" + escapeQuotes(field.name) + "\"\r\n\r\n";
  framing += field.value;
}

void writeFileHeader(std::string& framing, const std::string& boundary, bool first,
                     const FormFile& file, const std::string& fileName) {
  openPart(framing, boundary, first);
  framing += fmt::format("Content-Disposition: form-data; name={}; filename={}\r\n",
                         gantrix::quoted(file.field), gantrix::quoted(fileName));
  framing += "Content-Type: application/octet-stream\r\n\r\n";
}

// An explicit length is taken as given, zero included; only a negative one is measured. With size
// 1000 and offset 400 the section is 600 bytes, and an offset equal to the size gives an empty
// section.
int64_t sectionLength(const FormFile& part, const FileHandle& file) {
  if (part.length >= 0) return part.length;
  int64_t size = file.info().size;
  if (part.offset > size)
    throw plainError(fmt::format("{} is shorter than the offset {}", part.path, part.offset));
  return size - part.offset;
}

}  // namespace

std::string randomBoundary() {
  std::array<unsigned char, 30> bytes{};
  if (!randomBytes(bytes)) throw plainError("cannot draw a random multipart boundary");
  std::string hex;
  for (unsigned char byte : bytes) hex += fmt::format("{:02x}", byte);
  return hex;
}

MultipartBody multipartBody(const std::vector<FormField>& fields,
                            const std::vector<FormFile>& files) {
  // Files opened so far are owned by `body`, so every throw below closes them.
  MultipartBody body;
  body.boundary_ = randomBoundary();
  std::string framing;
  bool first = true;
  for (const FormField& field : fields) {
    writeFieldPart(framing, body.boundary_, first, field);
    first = false;
  }
  body.opened_.reserve(files.size());  // files_ points into it: no reallocation
  for (const FormFile& part : files) {
    FileHandle* file = part.source;
    if (file == nullptr) {
      try {
        file = &body.opened_.emplace_back(FileHandle::openRead(part.path));
      } catch (const Error& error) {
        throw usageError(fmt::format("cannot open {}: {}", part.path, error.text()));
      }
    }
    if (part.offset < 0)
      throw plainError(fmt::format("negative offset {} for {}", part.offset, part.path));
    int64_t length = sectionLength(part, *file);
    writeFileHeader(framing, body.boundary_, first, part,
                    part.name.empty() ? baseName(part.path) : part.name);
    first = false;
    body.pieces_.push_back({.bytes = std::exchange(framing, {})});
    body.pieces_.push_back({.file = static_cast<int>(body.files_.size()),
                            .path = part.path,
                            .offset = part.offset,
                            .length = length});
    body.files_.push_back(file);
  }
  framing += fmt::format("\r\n--{}--\r\n", body.boundary_);
  body.pieces_.push_back({.bytes = std::move(framing)});
  for (const MultipartBody::Piece& piece : body.pieces_) body.total_ += piece.pieceSize();
  return body;
}

std::string MultipartBody::contentType() const {
  return "multipart/form-data; boundary=" + boundary_;
}

size_t MultipartBody::read(char* buffer, size_t capacity) {
  size_t filled = 0;
  while (filled < capacity && current_ < pieces_.size()) {
    const Piece& piece = pieces_[current_];
    // Tested before reading, so an empty file section is skipped and readPiece() is never asked
    // for zero bytes.
    if (position_ >= piece.pieceSize()) {
      ++current_;
      position_ = 0;
      continue;
    }
    // A piece may give fewer bytes than asked for; the loop goes on until the buffer is full or
    // the pieces run out. With a nonzero capacity, 0 therefore means the end of the body.
    size_t n = readPiece(piece, buffer + filled, capacity - filled);
    filled += n;
    position_ += static_cast<int64_t>(n);
  }
  return filled;
}

size_t MultipartBody::readPiece(const Piece& piece, char* buffer, size_t capacity) {
  size_t wanted = static_cast<size_t>(
      std::min<int64_t>(static_cast<int64_t>(capacity), piece.pieceSize() - position_));
  if (piece.file < 0) {
    std::copy_n(piece.bytes.data() + position_, wanted, buffer);
    return wanted;
  }
  if (static_cast<size_t>(piece.file) >= files_.size())
    throw plainError(fmt::format("reading {}: the file was already closed", piece.path));
  size_t n;
  try {
    n = files_[piece.file]->readAt(buffer, wanted, piece.offset + position_);
  } catch (const Error& error) {
    throw plainError(fmt::format("reading {}: {}", piece.path, error.text()));
  }
  // Sizes were fixed when the body was built; a file that shrank since then
  // would leave the request short of its announced length.
  if (n == 0)
    throw plainError(
        fmt::format("reading {}: the file is shorter than when the upload began", piece.path));
  return n;
}

// Only the cursor moves; pieces and open files stay, so the same bytes can be sent again under the
// same boundary.
void MultipartBody::rewind() {
  current_ = 0;
  position_ = 0;
}

}  // namespace gantrix::net
