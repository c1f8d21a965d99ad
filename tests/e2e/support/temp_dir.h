// A fresh directory for one test, removed with everything in it when the
// test's fixture goes away.
#pragma once

#include <filesystem>
#include <string_view>

namespace gantrix::e2e {

class TempDir {
 public:
  // Under TMPDIR, or /tmp when it is not set.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to a file below the directory, creating its parent
  // directories; gives the file's full path.
  std::filesystem::path write(const std::filesystem::path& relativePath,
                              std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace gantrix::e2e
