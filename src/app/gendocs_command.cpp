/*
 * Writes one Markdown page per reference page of the command tree into a directory, creating the
 * directory first. The run starts from the command being executed, climbs to the root and hands
 * that to the page generator, so the pages follow whatever is registered there. Errors are
 * rethrown with the path added.
 */
#include "app/gendocs_command.h"

#include <ostream>

#include <fmt/format.h>

#include "cli/reference_pages.h"
#include "core/error.h"
#include "run/context.h"
#include "sys/directories.h"
#include "sys/file_handle.h"
#include "sys/paths.h"

namespace gantrix {
namespace {

// The context knows only the command being run, here gendocs itself, so the parent links are
// followed up to the one without a parent.
const cli::Command& rootOf(const cli::Command& command) {
  const cli::Command* root = &command;
  while (root->parent() != nullptr) root = root->parent();
  return *root;
}

void createOutputDirectory(const std::string& directory) {
  try {
    makeDirectories(directory);
  } catch (const Error& error) {
    // An output directory that cannot be made counts as a wrong argument, unlike a failed page,
    // which is a plain error.
    throw usageError(fmt::format("cannot create {}: {}", directory, error.text()));
  }
}

// A failure names the file and what was being done to it, with the
// system's own reason.
void writePage(const std::string& path, const std::string& text) {
  // Tracks progress for the catch below: an error from createTruncate reads "open", and one from
  // writeAll or close reads "write".
  const char* step = "open";
  try {
    FileHandle file = FileHandle::createTruncate(path);
    step = "write";
    file.writeAll(text.data(), text.size());
    file.close();
  } catch (const Error& error) {
    throw plainError(fmt::format("{} {}: {}", step, path, error.text()));
  }
}

void runGendocs(Context& context) {
  std::string directory = context.options().text("dir");
  createOutputDirectory(directory);
  // Pages already written stay when a later one fails.
  for (const cli::ReferencePage& page : cli::referencePages(rootOf(context.command()))) {
    writePage(joinPath(directory, page.fileName), page.text);
  }
  context.progress() << fmt::format("Wrote command reference to {}\n", directory);
}

}  // namespace

cli::Command gendocsCommand() {
  return {.use = "gendocs",
          .shortHelp = "Write Markdown reference pages for every command",
          .hidden = true,
          .options = {{.name = "dir", .help = "Output directory", .defaultValue = "docs/commands"}},
          .args = cli::noArgs(),
          .run = handler(runGendocs)};
}

}  // namespace gantrix
