/*
 * Walks a tree by recursion: walkTree examines the root and reports it, then walkBelow lists a
 * directory, reports each entry and descends into real directories. A visitor therefore sees a
 * directory before its contents are listed. Errors from the system and exceptions from the visitor
 * both end the whole walk.
 */
#include "sys/walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "core/error.h"
#include "sys/file_handle.h"
#include "sys/paths.h"

namespace gantrix {
namespace {

[[noreturn]] void fail(const std::string& path, int error) {
  throw plainError(path + ": " + systemMessage(error));
}

struct CloseDir {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The directory is closed again on return, before any descent, so open handles do not pile up with
// depth.
std::vector<std::string> sortedNames(const std::string& directory) {
  std::unique_ptr<DIR, CloseDir> dir(opendir(directory.c_str()));
  if (!dir) fail(directory, errno);
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it is
  // cleared before each call.
  errno = 0;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) fail(directory, errno);
  std::sort(names.begin(), names.end());  // std::string compares byte-wise
  return names;
}

void walkBelow(const std::string& root, const std::string& relative,
               const std::function<void(const WalkEntry&)>& visit) {
  std::string directory = joinPath(root, relative);
  for (const std::string& name : sortedNames(directory)) {
    WalkEntry entry;
    // Below the root "a" stays "a", not "./a"; one level down it becomes "a/b".
    entry.relative = relative == "." ? name : relative + kPathSeparator + name;
    entry.path = joinPath(root, entry.relative);
    struct stat info {};
    // lstat describes a link itself, so a link to a directory is not marked as a directory and the
    // recursion passes it by.
    if (lstat(entry.path.c_str(), &info) != 0) fail(entry.path, errno);
    entry.symlink = S_ISLNK(info.st_mode);
    entry.directory = S_ISDIR(info.st_mode);
    visit(entry);
    if (entry.directory) walkBelow(root, entry.relative, visit);
  }
}

}  // namespace

void walkTree(const std::string& root, const std::function<void(const WalkEntry&)>& visit) {
  struct stat info {};
  if (lstat(root.c_str(), &info) != 0) fail(root, errno);
  // The root itself may be given through a link; only links below it are not followed.
  struct stat target {};
  // A root link whose target cannot be examined counts as a non-directory: it is visited, and
  // nothing fails.
  bool directory =
      S_ISDIR(info.st_mode) ||
      (S_ISLNK(info.st_mode) && stat(root.c_str(), &target) == 0 && S_ISDIR(target.st_mode));
  visit({.path = cleanPath(root), .relative = ".", .directory = directory, .symlink = false});
  if (directory) walkBelow(root, ".", visit);
}

}  // namespace gantrix
