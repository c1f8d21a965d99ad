// Temporary files that never outlive their run. Each is created under a new
// name in TMPDIR (or /tmp) with mode 0600, never by opening a path that
// already exists, and is removed by its guard on every way out of the scope
// that owns it. Once installInterruptCleanup has run, an interrupted run
// (SIGINT, SIGTERM, where the signal still has its default action) removes
// every live temporary file before the process dies of the signal as it
// would have. On Windows the directory is TMPDIR or the system's temporary
// directory, and the interrupts are Ctrl-C, Ctrl-Break and closing the console.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "sys/file_handle.h"

namespace gantrix {

class TempFile {
 public:
  // `pattern` is a file name whose last "*" becomes a random decimal number,
  // as in "gantrix-symbols-*.zip". Throws a plain error when no file can be
  // created. The file is left open for reading and writing.
  static TempFile create(std::string_view pattern);
  // As create, with the number drawn from `number` instead, once for each
  // name tried (a name that exists is never opened; the next one is tried).
  static TempFile create(std::string_view pattern, const std::function<std::string()>& number);

  TempFile() = default;
  ~TempFile();
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  // The handle opened at creation; closed by closeFile() or remove().
  FileHandle& file() { return file_; }
  void closeFile() { file_ = FileHandle(); }
  // Closes and deletes the file now; does nothing the second time.
  void remove() noexcept;

 private:
  std::string path_;
  FileHandle file_;
  int slot_ = -1;  // place in the interrupt registry, -1 when not registered
};

// Takes over SIGINT and SIGTERM for the cleanup above, where they still have
// their default action: a signal that is ignored, handled or waited for stays
// as it is. Process-wide, so only a program's main decides on it; a second
// call does nothing.
void installInterruptCleanup();

// TMPDIR when it is set and not empty, else /tmp (on Windows, GetTempPath's).
std::string temporaryDirectory();

}  // namespace gantrix
