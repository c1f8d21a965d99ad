#include "commands/gendocs_command.h"

#include <chrono>
#include <optional>
#include <ostream>

#include <fmt/format.h>

#include "cli/man_pages.h"
#include "cli/reference_pages.h"
#include "core/error.h"
#include "core/version.h"
#include "run/context.h"
#include "run/source_date.h"
#include "sys/directories.h"
#include "sys/file_handle.h"
#include "sys/paths.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

const cli::Command& rootOf(const cli::Command& command) {
  const cli::Command* root = &command;
  while (root->parent() != nullptr) root = root->parent();
  return *root;
}

void createOutputDirectory(const std::string& directory) {
  try {
    makeDirectories(directory);
  } catch (const Error& error) {
    throw usageError(fmt::format("cannot create {}: {}", directory, error.text()));
  }
}

// A failure names the file and what was being done to it, with the
// system's own reason.
void writePage(const std::string& path, const std::string& text) {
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

// SOURCE_DATE_EPOCH, when set, dates the pages, so that a release built twice
// from one commit holds the same pages; otherwise they carry today's date.
std::chrono::sys_seconds pageTime() {
  if (std::optional<int64_t> epoch = sourceDateEpoch()) {
    return std::chrono::sys_seconds(std::chrono::seconds(*epoch));
  }
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

std::string pageDate() {
  std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(pageTime())};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()),
                     static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
}

std::vector<cli::ReferencePage> pagesIn(const std::string& format, const cli::Command& root) {
  if (format == "markdown") return cli::referencePages(root);
  if (format == "man") {
    return cli::manPages(root, {.date = pageDate(), .source = root.name() + " " + kVersion});
  }
  throw usageError(fmt::format("unknown --format {}: use markdown or man", quoted(format)));
}

void runGendocs(Context& context) {
  std::string directory = context.options().text("dir");
  std::vector<cli::ReferencePage> pages =
      pagesIn(context.options().text("format"), rootOf(context.command()));
  createOutputDirectory(directory);
  // Pages already written stay when a later one fails.
  for (const cli::ReferencePage& page : pages) {
    writePage(joinPath(directory, page.fileName), page.text);
  }
  context.progress() << fmt::format("Wrote command reference to {}\n", directory);
}

}  // namespace

cli::Command gendocsCommand() {
  return {.use = "gendocs",
          .shortHelp = "Write Markdown reference pages for every command",
          .hidden = true,
          .options = {{.name = "dir", .help = "Output directory", .defaultValue = "docs/commands"},
                      {.name = "format",
                       .help = "Page format: markdown, or man for manual pages",
                       .defaultValue = "markdown",
                       .choices = {"markdown", "man"}}},
          .args = cli::noArgs(),
          .run = handler(runGendocs)};
}

}  // namespace gantrix
