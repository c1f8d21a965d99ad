#include "core/version.h"

namespace gantrix {
namespace {

// As git abbreviates a commit by default; a fixed length keeps two builds of
// one commit identical whatever else their clones hold.
constexpr size_t kShortCommit = 7;

}  // namespace

std::string versionText() {
  std::string text = kVersion;
  std::string commit(kCommit);
  if (commit.empty()) return text;
  text += " (" + commit.substr(0, kShortCommit);
  if (kCommitModified) text += ", modified";
  return text + ")";
}

}  // namespace gantrix
