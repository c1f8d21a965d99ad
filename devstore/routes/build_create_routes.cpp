// POST /tool/upload/build: a new build record, checked as the store checks
// the fields of a build.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "judge/store_vocabulary.h"
#include "routes/routes.h"
#include "uid.h"

namespace devstore {
namespace {

constexpr int64_t kBuildFieldInvalid = 4026;
constexpr int64_t kPlatformInvalid = 4041;

struct Limit {
  const char* name;
  size_t maxBytes;
};
// Sizes are bytes of UTF-8, not characters: a title of 128 two-byte letters is 256 bytes and is
// refused. textProblem checks the type and length only of members listed here.
constexpr Limit kTextLimits[] = {{"build", 255}, {"build_type", 32},     {"version", 32},
                                 {"title", 255}, {"description", 10000}, {"engine_version", 32},
                                 {"app", 32},    {"app_name", 80},       {"demo_url", 255},
                                 {"os", 16},     {"arch", 16},           {"channel", 32}};
constexpr size_t kMaxChangelog = 100;

// Absent, empty and non-string members all give "", so a wrong type shows only where the body
// itself is inspected, as in the loop of textProblem.
std::string bodyText(const Json& body, const char* name) {
  auto found = body.find(name);
  return found != body.end() && found->is_string() ? found->get<std::string>() : "";
}

// Why the texts cannot make a build, or nothing.
std::optional<std::string> textProblem(const Json& body) {
  for (const Limit& limit : kTextLimits) {
    auto found = body.find(limit.name);
    if (found == body.end()) continue;
    // An explicit null is refused here too; only leaving the member out skips its checks.
    if (!found->is_string()) return std::string(limit.name) + " must be a string";
    if (found->get<std::string>().size() > limit.maxBytes)
      return fmt::format("{} is longer than {} bytes", limit.name, limit.maxBytes);
  }
  // The loop has already refused wrong types, so "" now means absent or sent empty.
  if (bodyText(body, "version").empty()) return "version is required";
  if (bodyText(body, "build_type").empty()) return "build_type is required";
  std::string engine = bodyText(body, "engine_version");
  if (!engine.empty() && !isEngineVersion(engine))
    return "engine_version must look like 4.3 or 4.3.0-beta.2";
  std::string app = bodyText(body, "app");
  if (!app.empty() && !isAppID(app)) return "app must be 1-32 lowercase letters, digits or dashes";
  if (app.empty() && !bodyText(body, "app_name").empty()) return "app_name needs app";
  std::string demo = bodyText(body, "demo_url");
  if (!demo.empty() && demo.rfind("http://", 0) != 0 && demo.rfind("https://", 0) != 0)
    return "demo_url must be an http or https URL";
  return std::nullopt;
}

std::optional<std::string> changelogProblem(const Json& body) {
  auto found = body.find("changelog_items");
  if (found == body.end()) return std::nullopt;
  if (!found->is_array() || found->size() > kMaxChangelog)
    return "changelog_items must be a list of at most 100 entries";
  // is_object comes first because value() throws on anything else. The null default makes a
  // missing member fail like one of the wrong type; empty strings pass.
  for (const Json& item : *found)
    if (!item.is_object() || !item.value("title", Json()).is_string() ||
        !item.value("description", Json()).is_string())
      return "each changelog item needs a title and a description";
  return std::nullopt;
}

// A build has all three of os, arch and channel, or none of them.
std::optional<std::string> platformProblem(const Json& body) {
  std::string os = bodyText(body, "os");
  std::string arch = bodyText(body, "arch");
  std::string channel = bodyText(body, "channel");
  // One non-empty member is enough to put all three through the rules. A lone "os": 5 reads as ""
  // and passes here, leaving textProblem to refuse it by type.
  if (os.empty() && arch.empty() && channel.empty()) return std::nullopt;
  if (!isKnownOS(os)) return "os is not supported";
  if (!isKnownArch(arch)) return "arch is not supported";
  if (!isChannelName(channel)) return "channel is invalid";
  return std::nullopt;
}

// Flooring to whole seconds keeps a fraction out of %S, giving the form 2024-01-31T08:05:09Z.
std::string utcNow() {
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}",
                     std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

// Expects a body that passed the checks, since bodyText would silently turn a wrong type into "".
// The app is stored twice; the listing of builds filters on app_id, where "" stands for the main
// app.
Json buildRecord(const Json& body) {
  std::string engine = bodyText(body, "engine_version");
  std::string app = bodyText(body, "app");
  Json build = {{"build_id", newUID()},
                {"version", bodyText(body, "version")},
                {"build_type", bodyText(body, "build_type")},
                {"os", bodyText(body, "os")},
                {"arch", bodyText(body, "arch")},
                {"channel", bodyText(body, "channel")},
                {"app", app},
                {"app_id", app},
                {"engine_version", engine.empty() ? Json() : Json(engine)},
                {"title", bodyText(body, "title")},
                {"description", bodyText(body, "description")},
                {"created_at", utcNow()},
                {"symbols", 0},
                {"files", Json::array()}};
  // Unlike the members above, these are left out of the record when empty; a changelog is kept
  // even as an empty list.
  if (!bodyText(body, "app_name").empty()) build["app_name"] = bodyText(body, "app_name");
  if (!bodyText(body, "demo_url").empty()) build["demo_url"] = bodyText(body, "demo_url");
  if (body.contains("changelog_items")) build["changelog_items"] = body["changelog_items"];
  return build;
}

void createBuild(ApiCall& call) {
  std::optional<Json> body = call.jsonBody();
  if (!body) return;
  if (!body->is_object()) return call.fail(400, kBadRequest, "a build is a JSON object");
  // The platform is judged first, so a body with a bad os and no version answers 4041, not 4026.
  if (auto problem = platformProblem(*body)) return call.fail(400, kPlatformInvalid, *problem);
  auto problem = textProblem(*body);
  if (!problem) problem = changelogProblem(*body);
  if (problem) return call.fail(400, kBuildFieldInvalid, *problem);

  // Made once before the update, so the reply below carries the same build_id that is stored.
  Json build = buildRecord(*body);
  call.store.update([&build](Json& state) {
    Json& builds = state["builds"];
    // A missing list starts as null, and a seeded value of another type is replaced, so push_back
    // has an array to work on.
    if (!builds.is_array()) builds = Json::array();
    // Appending keeps creation order, which the listing relies on when it walks backwards for
    // newest first.
    builds.push_back(build);
  });
  Json reply = {{"build_id", build["build_id"]}};
  if (!build["app_id"].get<std::string>().empty()) reply["app_id"] = build["app_id"];
  call.ok(std::move(reply));
}

}  // namespace

void addBuildCreateRoutes(Router& router) {
  router.add("POST", "/tool/upload/build", createBuild);
}

}  // namespace devstore
