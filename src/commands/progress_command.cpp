/*
 * Serves two commands that talk to the same service path: one fetches the progress definitions and
 * prints them, the other sends those of a local file with a PUT. Both build the deploy client
 * first. The apply path then reads, parses and checks the file, stops there for a dry run, and
 * only otherwise sends the request. With JSON output the service's reply is emitted as it came;
 * without it, a short text is printed.
 */
#include "commands/progress_command.h"

#include <fmt/format.h>

#include "core/error.h"
#include "game/progress_file.h"
#include "run/credentials.h"
#include "run/dry_run.h"
#include "sys/file_text.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

std::string readProgressFile(const std::string& path) {
  try {
    return readFileText(path);
  } catch (const Error& error) {
    // Rethrown as a usage error, which exits with code 1, with the path in front of the cause.
    throw usageError(fmt::format("read {}: {}", path, error.what()));
  }
}

void runProgressShow(Context& context) {
  net::Client client = deployClient(context);
  Json data = client.getJSON("/tool/progress");
  if (context.json())
    context.emit(data);
  else
    context.out() << valueText(data) << '\n';
}

void runApply(Context& context) {
  net::Client client = deployClient(context);
  runProgressApply(context, client, context.options().text("file"));
}

}  // namespace

void runProgressApply(Context& context, net::Client& client, const std::string& path) {
  // Runs ahead of the dry-run check, so a preview reports the same file errors as a real run.
  // Warnings about unknown keys go to the error stream and stay out of the printed result.
  Json body = checkedProgressBody(parseProgressFile(readProgressFile(path), path, &context.err()));
  // A true result means the preview was the whole job, so this test has to stay before the PUT.
  if (previewed(context, client, "replace the progress definitions with those in " + path)) return;
  Json data = client.putJSON("/tool/progress", body);
  if (context.json())
    context.emit(data);
  else
    context.out() << "Updated progress settings\n";
}

cli::Command progressCommand() {
  cli::Command group{
      .use = "progress",
      .shortHelp = "Show or replace achievements, stats, funnels, and presence writers"};
  group.add({.use = "show",
             .shortHelp = "Print the current progress definitions",
             .run = handler(runProgressShow)});
  addDryRunFlag(
      group.add({.use = "apply --file progress.yml",
                 .shortHelp = "Replace each section that the file includes",
                 .options = {{.name = "file", .help = "Path to progress.yml", .required = true}},
                 .run = handler(runApply)}));
  return group;
}

}  // namespace gantrix
