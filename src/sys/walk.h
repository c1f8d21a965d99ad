// The one directory walk: depth first, each directory's entries in byte-wise
// name order, symbolic links reported as entries and never followed.
#pragma once

#include <functional>
#include <string>

namespace gantrix {

struct WalkEntry {
  std::string path;      // the root joined with `relative`, cleaned
  std::string relative;  // "." for the root itself
  bool directory = false;
  bool symlink = false;  // a link, to a directory or not, is never descended
};

// Visits the root first, then every entry below it. The visitor stops the
// walk by throwing. Throws a plain Error, "<path>: <system message>", when
// the root or a directory below it cannot be read.
void walkTree(const std::string& root, const std::function<void(const WalkEntry&)>& visit);

}  // namespace gantrix
