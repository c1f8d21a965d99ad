// The program's version, from the project's build description, and the commit
// it was built from. Each lives in a generated source file of its own, so that
// a version bump or a new commit recompiles that file alone.
#pragma once

#include <string>

namespace gantrix {

extern const char kVersion[];

// The full hash of the commit a build from a git checkout was made from, and
// whether tracked files differed from it; empty and false outside a checkout
// (a source tarball).
extern const char kCommit[];
extern const bool kCommitModified;

// "0.1.9 (a1b2c3d)", "0.1.9 (a1b2c3d, modified)", or "0.1.9" without a commit.
std::string versionText();

}  // namespace gantrix
