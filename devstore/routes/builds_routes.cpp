// GET /tool/builds: the stored builds, filtered and paged as the store does.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <variant>

#include "judge/store_vocabulary.h"
#include "routes/routes.h"

namespace devstore {
namespace {

constexpr int kInvalidFilter = 4166;
constexpr int kMaxPage = 10000;
constexpr int kMaxPageSize = 100;
constexpr size_t kMaxVersion = 32;

struct BuildQuery {
  // Each filter applies when the query names it; `app` applies even when
  // empty (the game's main app).
  std::optional<std::string> os, arch, channel, version, app;
  int page = 1;
  int pageSize = 20;
};

std::optional<std::string> param(const httplib::Request& request, const char* name) {
  if (!request.has_param(name)) return std::nullopt;
  return request.get_param_value(name);
}

// An empty filter value filters nothing, as an absent one.
std::optional<std::string> filterParam(const httplib::Request& request, const char* name) {
  std::optional<std::string> value = param(request, name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::optional<int> number(const std::optional<std::string>& text, int fallback, int max) {
  if (!text) return fallback;
  int value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size() || value < 1 || value > max)
    return std::nullopt;
  return value;
}

// An absent filter is always fine; a given one must pass the store's rule.
bool acceptable(const std::optional<std::string>& value, bool (*rule)(std::string_view)) {
  return !value || rule(*value);
}

// The query, or the reason it is refused.
std::variant<BuildQuery, std::string> parseQuery(const httplib::Request& request) {
  BuildQuery query{.os = filterParam(request, "os"),
                   .arch = filterParam(request, "arch"),
                   .channel = filterParam(request, "channel"),
                   .version = filterParam(request, "version"),
                   .app = param(request, "app")};
  if (!acceptable(query.os, isKnownOS)) return "os is not supported";
  if (!acceptable(query.arch, isKnownArch)) return "arch is not supported";
  if (!acceptable(query.channel, isChannelName)) return "channel is invalid";
  if (query.version && query.version->size() > kMaxVersion) return "version is too long";
  std::optional<int> page = number(param(request, "page"), 1, kMaxPage);
  if (!page) return "page must be 1-10000";
  std::optional<int> pageSize = number(param(request, "page_size"), 20, kMaxPageSize);
  if (!pageSize) return "page_size must be 1-100";
  query.page = *page;
  query.pageSize = *pageSize;
  return query;
}

// A stored member as text; a build without it (or with another type) has "".
std::string textMember(const Json& build, const char* name) {
  auto found = build.find(name);
  return found != build.end() && found->is_string() ? found->get<std::string>() : "";
}

bool matches(const Json& build, const BuildQuery& query) {
  bool filtered = query.os || query.arch || query.channel || query.version || query.app;
  if (!build.is_object()) return !filtered;  // seeded odd values show only unfiltered
  auto same = [&build](const char* name, const std::optional<std::string>& wanted) {
    return !wanted || textMember(build, name) == *wanted;
  };
  return same("os", query.os) && same("arch", query.arch) && same("channel", query.channel) &&
         same("version", query.version) && same("app_id", query.app);
}

// Builds are stored in the order they were created; the listing is newest first.
Json listing(const Json& state, const BuildQuery& query) {
  Json matching = Json::array();
  auto builds = state.find("builds");
  if (builds != state.end() && builds->is_array())
    for (auto build = builds->rbegin(); build != builds->rend(); ++build)
      if (matches(*build, query)) matching.push_back(*build);
  size_t first = static_cast<size_t>(query.page - 1) * static_cast<size_t>(query.pageSize);
  Json page = Json::array();
  for (size_t i = first; i < matching.size() && page.size() < static_cast<size_t>(query.pageSize);
       ++i)
    page.push_back(matching[i]);
  return {{"builds", std::move(page)},
          {"page", query.page},
          {"page_size", query.pageSize},
          {"total", matching.size()}};
}

}  // namespace

void addBuildsRoutes(Router& router) {
  router.add("GET", "/tool/builds", [](ApiCall& call) {
    auto query = parseQuery(call.http);
    if (auto* reason = std::get_if<std::string>(&query)) {
      call.fail(400, kInvalidFilter, "invalid filter: " + *reason);
      return;
    }
    const BuildQuery& valid = std::get<BuildQuery>(query);
    call.ok(call.store.read([&valid](const Json& state) { return listing(state, valid); }));
  });
}

}  // namespace devstore
