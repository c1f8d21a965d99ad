#include "sys/walk.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/error.h"
#include "sys/paths.h"
#include "sys/wide_text_win32.h"
#include "sys/windows_names.h"

namespace gantrix {
namespace {

[[noreturn]] void fail(const std::string& path, DWORD error) {
  throw plainError(path + ": " + errorText(error));
}

struct Listed {
  std::string name;
  bool directory = false;
  bool reparse = false;  // a junction or symbolic link: never descended
};

struct CloseFind {
  void operator()(HANDLE find) const { FindClose(find); }
};

std::vector<Listed> sortedEntries(const std::string& directory) {
  WIN32_FIND_DATAW data{};
  std::wstring pattern = systemPath(joinPath(directory, "*"));
  HANDLE first = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                  nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (first == INVALID_HANDLE_VALUE) fail(directory, GetLastError());
  std::unique_ptr<void, CloseFind> find(first);
  std::vector<Listed> entries;
  do {
    std::string name = narrow(data.cFileName);
    if (name == "." || name == "..") continue;
    entries.push_back({.name = std::move(name),
                       .directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       .reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (FindNextFileW(find.get(), &data));
  if (DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) fail(directory, error);
  // Byte-wise order of the UTF-8 names, as on every system.
  std::sort(entries.begin(), entries.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  return entries;
}

void walkBelow(const std::string& root, const std::string& relative,
               const std::function<void(const WalkEntry&)>& visit) {
  std::string directory = joinPath(root, relative);
  for (const Listed& listed : sortedEntries(directory)) {
    WalkEntry entry;
    entry.relative = relative == "." ? listed.name : relative + kPathSeparator + listed.name;
    entry.path = joinPath(root, entry.relative);
    entry.symlink = listed.reparse;
    // A link to a directory is a directory entry that is not descended, as
    // lstat shows it on POSIX: a link, not a directory.
    entry.directory = listed.directory && !listed.reparse;
    visit(entry);
    if (entry.directory) walkBelow(root, entry.relative, visit);
  }
}

}  // namespace

void walkTree(const std::string& root, const std::function<void(const WalkEntry&)>& visit) {
  if (std::string problem = windows::pathProblem(root); !problem.empty())
    throw plainError(root + ": " + problem);
  // The root may be given through a link: one to a directory carries the
  // directory attribute itself, so it is walked; links below it are not.
  DWORD attributes = GetFileAttributesW(systemPath(root).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) fail(root, GetLastError());
  bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  visit({.path = cleanPath(root), .relative = ".", .directory = directory, .symlink = false});
  if (directory) walkBelow(root, ".", visit);
}

}  // namespace gantrix
