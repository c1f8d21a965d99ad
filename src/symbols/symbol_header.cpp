#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/error.h"
#include "symbols/symbol_files.h"
#include "sys/file_handle.h"

namespace gantrix {
namespace {

// The length of the white-space character at `p` (the Unicode White_Space
// set, in UTF-8), 0 when it is none, -1 when more bytes are needed to tell.
// Matching byte by byte is exact: no space starts with a continuation byte,
// so no space can hide inside another character's encoding.
int spaceLength(const unsigned char* p, size_t available, bool atEnd) {
  switch (p[0]) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
      return 1;
    case 0xc2:
    case 0xe1:
    case 0xe2:
    case 0xe3:
      break;
    default:
      return 0;
  }
  size_t need = p[0] == 0xc2 ? 2 : 3;
  if (available < need) return atEnd ? 0 : -1;
  if (p[0] == 0xc2) return p[1] == 0x85 || p[1] == 0xa0 ? 2 : 0;
  if (p[0] == 0xe1) return p[1] == 0x9a && p[2] == 0x80 ? 3 : 0;
  if (p[0] == 0xe3) return p[1] == 0x80 && p[2] == 0x80 ? 3 : 0;
  if (p[1] == 0x80)  // U+2000..U+200A, U+2028, U+2029, U+202F
    return p[2] <= 0x8a && p[2] >= 0x80 ? 3 : p[2] == 0xa8 || p[2] == 0xa9 || p[2] == 0xaf ? 3 : 0;
  return p[1] == 0x81 && p[2] == 0x9f ? 3 : 0;  // U+205F
}

// Counts the fields of the first line as they stream past and decides as
// soon as it can, so a huge line costs time but never memory.
class ModuleLine {
 public:
  bool decided() const { return decided_; }
  bool passed() const { return passed_; }

  void fieldByte(char c) {
    if (!inField_) {
      inField_ = true;
      ++fields_;
      if (fields_ == 5 && first_ == "MODULE") decide(true);
    }
    if (fields_ == 1) {
      first_ += c;
      if (first_.size() > 6) decide(false);
    }
  }
  void separator() {
    if (inField_ && fields_ == 1 && first_ != "MODULE") decide(false);
    inField_ = false;
  }
  void end() {
    separator();
    if (!decided_) decide(fields_ >= 5 && first_ == "MODULE");
  }

 private:
  void decide(bool passed) {
    if (decided_) return;
    decided_ = true;
    passed_ = passed;
  }
  int fields_ = 0;
  bool inField_ = false;
  std::string first_;
  bool decided_ = false;
  bool passed_ = false;
};

bool firstLineIsModule(FileHandle& file) {
  ModuleLine line;
  std::vector<unsigned char> window;
  size_t pos = 0;
  bool atEnd = false;
  std::vector<char> chunk(64 * 1024);
  while (!line.decided()) {
    if (!atEnd && window.size() - pos < 3) {
      window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(pos));
      pos = 0;
      size_t n = 0;
      try {
        n = file.read(chunk.data(), chunk.size());
      } catch (const Error&) {
        // What was read before the failure is all there is.
      }
      atEnd = n == 0;
      window.insert(window.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (pos >= window.size()) {
      if (atEnd) line.end();
      continue;
    }
    if (window[pos] == '\n') {
      line.end();
      break;
    }
    int length = spaceLength(&window[pos], window.size() - pos, atEnd);
    if (length < 0) continue;  // read more first
    if (length > 0) {
      line.separator();
      pos += static_cast<size_t>(length);
    } else {
      line.fieldByte(static_cast<char>(window[pos++]));
    }
  }
  return line.passed();
}

}  // namespace

void checkSymHeader(const std::string& path) {
  FileHandle file;
  try {
    file = FileHandle::openRead(path);
  } catch (const Error& error) {
    throw usageError(fmt::format("cannot open {}: {}", path, error.text()));
  }
  if (!firstLineIsModule(file))
    throw usageError(fmt::format(
        "{} is not a Breakpad symbol file (the first line must be MODULE <os> <arch> <id> <name>)",
        path));
}

}  // namespace gantrix
