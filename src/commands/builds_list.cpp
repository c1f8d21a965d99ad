#include "commands/builds_list.h"

#include <ostream>

#include <fmt/format.h>

#include "core/error.h"
#include "manifest/platform_validation.h"
#include "run/context.h"
#include "run/credentials.h"
#include "store/limits.h"
#include "store/platform_choices.h"
#include "store/platforms.h"
#include "text/form.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

constexpr int kMaxPage = 10000;
constexpr int kMaxPageSize = 100;

struct ListRequest {
  PlatformSpec filter;
  std::string version;
  int page = 1;
  int pageSize = 20;
};

// Every option is checked here, before the deploy key is read.
ListRequest checkedRequest(const cli::OptionValues& options) {
  ListRequest request{
      .filter = validateFilter(options.text("os"), options.text("arch"), options.text("channel")),
      .version = options.text("version"),
      .page = options.integer("page"),
      .pageSize = options.integer("page-size")};
  if (request.version.size() > kMaxVersionBytes)
    throw usageError(fmt::format("--version must be at most {} characters", kMaxVersionBytes));
  if (request.page < 1 || request.page > kMaxPage) throw usageError("--page must be 1-10000");
  if (request.pageSize < 1 || request.pageSize > kMaxPageSize)
    throw usageError("--page-size must be 1-100");
  return request;
}

void printFiles(std::ostream& out, const Json& files) {
  if (!files.is_array()) return;
  for (const Json& file : files)
    out << fmt::format("    {}  {}\n", valueText(member(file, "filename")),
                       valueText(member(file, "checksum")));
}

void printBuild(std::ostream& out, const Json& build) {
  auto text = [&build](std::string_view key) { return valueText(member(build, key)); };
  out << fmt::format("{}  {}  {}/{}  channel={}  engine={}  symbols={}\n", text("build_id"),
                     text("version"), text("os"), text("arch"), text("channel"),
                     text("engine_version"), text("symbols"));
  printFiles(out, member(build, "files"));
}

void printBuilds(std::ostream& out, const Json& data) {
  out << fmt::format("{} build(s), page {}\n", valueText(member(data, "total")),
                     valueText(member(data, "page")));
  const Json& builds = member(data, "builds");
  if (!builds.is_array()) return;
  for (const Json& build : builds) printBuild(out, build);
}

void runBuildsList(Context& context) {
  ListRequest request = checkedRequest(context.options());
  std::string query = buildsQuery(request.filter, request.version, request.page, request.pageSize);
  net::Client client = deployClient(context);
  Json data = client.getJSON("/tool/builds?" + query);
  if (!context.json()) {
    printBuilds(context.progress(), data);
    return;
  }
  Json result = Json::object();  // members in key order
  result["builds"] = member(data, "builds");
  result["ok"] = true;
  result["page"] = member(data, "page");
  result["page_size"] = member(data, "page_size");
  result["total"] = member(data, "total");
  context.emit(result);
}

cli::Command listCommand() {
  return {
      .use = "list",
      .shortHelp = "List builds with their files and symbol counts",
      .longHelp = fmt::format(
          R"(List the game's builds, newest first, with their files and how many symbol
files each has. Filters are optional and combine.

  --os       {}
  --arch     {}
  --channel  {})",
          osChoices, archChoices, channelRule),
      .example =
          R"(  gantrix builds list
  gantrix builds list --os windows --channel beta
  gantrix builds list --version 1.2.0 --json)",
      .options = {{.name = "os",
                   .help = fmt::format("Only this OS: {}", osChoices),
                   .choices = osChoiceList()},
                  {.name = "arch",
                   .help = fmt::format("Only this arch: {}", archChoices),
                   .choices = archChoiceList()},
                  {.name = "channel", .help = fmt::format("Only this channel: {}", channelRule)},
                  {.name = "version", .help = "Only this version (exact match)"},
                  {.name = "page",
                   .type = cli::OptionType::Int,
                   .help = "Page number (1-10000)",
                   .defaultValue = "1"},
                  {.name = "page-size",
                   .type = cli::OptionType::Int,
                   .help = "Builds per page (1-100)",
                   .defaultValue = "20"}},
      .args = cli::noArgs(),
      .run = handler(runBuildsList)};
}

}  // namespace

std::string buildsQuery(const PlatformSpec& filter, const std::string& version, int page,
                        int pageSize) {
  FormValues values;
  if (!filter.arch.empty()) values["arch"] = {filter.arch};
  if (!filter.channel.empty()) values["channel"] = {filter.channel};
  if (!filter.os.empty()) values["os"] = {filter.os};
  values["page"] = {std::to_string(page)};
  values["page_size"] = {std::to_string(pageSize)};
  if (!version.empty()) values["version"] = {version};
  return formEncode(values);
}

cli::Command buildsCommand() {
  cli::Command builds{.use = "builds", .shortHelp = "Inspect uploaded builds"};
  builds.add(listCommand());
  return builds;
}

}  // namespace gantrix
