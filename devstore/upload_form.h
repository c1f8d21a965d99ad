// The multipart form of an upload request, read as it streams in: text
// fields are kept (small), the one file part goes to a temporary file with
// its size and SHA-256 worked out on the way, so an upload of any size costs
// the emulator a fixed amount of memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "api.h"
#include "sha256.h"
#include "sys/temp_file.h"

namespace devstore {

struct UploadForm {
  std::map<std::string, std::string> fields;
  bool hasFile = false;
  std::string fileField;  // the file part's field name
  std::string fileName;   // its filename parameter
  int64_t fileSize = 0;
  std::string fileSha256;
  gantrix::TempFile file;  // the received bytes, removed with the form
  bool tooLarge = false;   // the file passed the limit; reading stopped there
  // Why the body could not be read as an upload form; empty when it could.
  std::string error;
};

// Where a file part goes instead of a temporary file of its own: written into
// an open file from `offset` on, its bytes added to `sha` (which then stands
// for everything before `offset` and the part). UploadForm::file stays empty
// and fileSha256 is left unset.
struct FileTarget {
  gantrix::FileHandle& file;
  int64_t offset = 0;
  Sha256& sha;
};

// Reads the request's body as a form whose file part, if any, comes after
// every text field and is at most `maxFileSize` bytes.
UploadForm readUploadForm(ApiCall& call, int64_t maxFileSize, FileTarget* target = nullptr);

}  // namespace devstore
