// multipart/form-data bodies that stream files from disk. Only the framing
// (a few hundred bytes per part) is held in memory; file contents are read
// while the request is sent, and the exact length is known before it starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/client.h"
#include "sys/file_handle.h"

namespace gantrix::net {

// One text field of the form.
struct FormField {
  std::string name;
  std::string value;
};

// One file part of the form: `Length` bytes of `Path` from `Offset`, sent
// under `Name` (the last element of `Path` when empty). A negative `Length`
// means "to the end of the file", measured when the body is built. With a
// `Source`, the bytes come from that open file (read by position, so its
// own position does not matter) and `Path` only names it.
struct FormFile {
  std::string field;
  std::string path;
  FileHandle* source = nullptr;  // borrowed: it must outlive the body
  std::string name;
  int64_t offset = 0;
  int64_t length = -1;
};

// A built body: the framing pieces and the open files they refer to. The
// files it opened stay open until cleanup() or destruction, whichever comes
// first; after cleanup() it reads from no file, a borrowed one included.
class MultipartBody final : public BodySource {
 public:
  int64_t size() const override { return total_; }
  // Throws a plain error when a file cannot be read or has become shorter
  // than announced: a short body must fail the request, never pass as whole.
  size_t read(char* buffer, size_t capacity) override;
  void rewind() override;

  // "multipart/form-data; boundary=" and the boundary.
  std::string contentType() const;
  const std::string& boundary() const { return boundary_; }
  // Closes every file the body opened; reading afterwards fails.
  void cleanup() {
    files_.clear();
    opened_.clear();
  }

 private:
  friend MultipartBody multipartBody(const std::vector<FormField>&, const std::vector<FormFile>&);

  struct Piece {
    std::string bytes;  // framing held in memory, or
    int file = -1;      // an index into files_: a section read on demand
    std::string path;   // as given, for messages
    int64_t offset = 0;
    int64_t length = 0;
    int64_t pieceSize() const { return file < 0 ? static_cast<int64_t>(bytes.size()) : length; }
  };
  size_t readPiece(const Piece& piece, char* buffer, size_t capacity);

  std::string boundary_;
  std::vector<FileHandle*> files_;  // those opened_, and those borrowed
  std::vector<FileHandle> opened_;
  std::vector<Piece> pieces_;
  int64_t total_ = 0;
  size_t current_ = 0;    // piece being read
  int64_t position_ = 0;  // bytes of it already read
};

// Text fields first, in order, then the file parts, in order, under a fresh
// random 60-hex-digit boundary. Throws the usage error "cannot open {}: {}"
// for a file that cannot be opened; every file opened so far is closed again.
MultipartBody multipartBody(const std::vector<FormField>& fields,
                            const std::vector<FormFile>& files);

// 30 random bytes from the system's secure generator, as lower-case hex.
std::string randomBoundary();

}  // namespace gantrix::net
