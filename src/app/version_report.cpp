/*
 * Gathers the version facts and prints them as one JSON object or one line of text, as the answer
 * to the root's version option.
 */
#include "app/version_report.h"

#include <ostream>
#include <string>

#include "core/version.h"
#include "net/library_versions.h"
#include "run/output.h"
#include "sys/platform_name.h"

namespace gantrix {

Json versionObject() {
  net::LibraryVersions libraries = net::libraryVersions();
  // A build from a tarball has no commit: null rather than an empty text.
  Json commit = kCommit[0] != '\0' ? Json(std::string(kCommit)) : Json(nullptr);
  return {{"commit", commit},
          {"libcurl", libraries.curl},
          {"modified", kCommitModified},
          {"ok", true},
          {"platform", platformName()},
          {"tls", libraries.tls},
          {"version", std::string(kVersion)}};
}

void showVersion(cli::Invocation& invocation) {
  // The root's global options declare json with the default "false", so a plain run falls through
  // to the text line; the return keeps that line out of JSON output.
  if (invocation.options.boolean("json")) {
    writeResult(invocation.out, versionObject());
    return;
  }
  invocation.out << invocation.command.name() << " version " << versionText() << "\n";
}

}  // namespace gantrix
