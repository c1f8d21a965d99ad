// Temporary files that never outlive their run. Where the system allows it
// the file has no name at all (Linux O_TMPFILE): it lives only as the open
// handle, so even a killed process leaves nothing. Elsewhere it is created
// under a new name in TMPDIR (or /tmp) with mode 0600, never by opening a
// path that already exists, and goes with its handle however the process
// ends: on POSIX it loses the name at once, on Windows it is deleted when
// its handle closes. A file that has a name (createNamed's, and on Windows
// any until it closes) is removed by its guard on every way out of the
// scope that owns it, and once installInterruptCleanup has run,
// an interrupted run (SIGINT, SIGTERM, SIGHUP, SIGQUIT, where the signal still
// has its default action) removes every live one before the process dies of
// the signal as it would have. On Windows the directory is TMPDIR or the
// system's temporary directory, and the interrupts are Ctrl-C, Ctrl-Break and
// closing the console.
//
// The file is only ever used through its handle, which stays open until the
// guard ends: closing it would delete it. Nothing reopens it by its path.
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
  // created. The file is new, empty and open for reading and writing.
  static TempFile create(std::string_view pattern);
  // As create, with the number drawn from `number` instead, once for each
  // name tried (a name that exists is never opened; the next one is tried).
  static TempFile create(std::string_view pattern, const std::function<std::string()>& number);
  // As create, always with a name in the directory that can be opened by its
  // path, by this process and others (the emulator's received files). Only
  // the guard and the interrupt cleanup remove it: a killed process leaves it.
  static TempFile createNamed(std::string_view pattern);

  TempFile() = default;
  ~TempFile();
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // The file's path, or for an unnamed file the path it is shown and sent
  // under (no file exists there).
  const std::string& path() const { return path_; }
  // The temporary directory it was made in, for messages about its space.
  const std::string& directory() const { return directory_; }
  // Whether the file has an entry in the directory.
  bool named() const { return named_; }
  // The handle opened at creation; closed by remove().
  FileHandle& file() { return file_; }
  // Closes the handle of a named file early, keeping the file.
  void closeFile() { file_ = FileHandle(); }
  // Closes and deletes the file now; does nothing the second time.
  void remove() noexcept;

 private:
  static TempFile make(std::string_view pattern, const std::function<std::string()>& number,
                       bool mayBeUnnamed);

  std::string path_;
  std::string directory_;
  bool named_ = false;
  FileHandle file_;
  int slot_ = -1;  // place in the interrupt registry, -1 when not registered
};

// Takes over SIGINT, SIGTERM, SIGHUP and SIGQUIT for the cleanup above, where they still have
// their default action: a signal that is ignored, handled or waited for stays
// as it is. Process-wide, so only a program's main decides on it; a second
// call does nothing.
void installInterruptCleanup();

// TMPDIR when it is set and not empty, else /tmp (on Windows, GetTempPath's).
std::string temporaryDirectory();

}  // namespace gantrix
