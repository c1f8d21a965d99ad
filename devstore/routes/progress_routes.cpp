// Progress definitions: four sections, each replaced whole by a PUT that
// carries it; sections a PUT leaves out stay as they are.
#include <array>
#include <string>

#include "routes/checks.h"
#include "routes/routes.h"

namespace devstore {
namespace {

constexpr std::array<const char*, 3> kDefinitionSections = {"achievements", "stats", "funnels"};
constexpr const char* kWriters = "presence_writers";

// Always answers all four sections: one that is absent or null shows as an empty list, as does
// everything when the stored progress is not an object.
Json progressView(const Json& state) {
  const Json stored = state.value("progress", Json::object());
  Json view = Json::object();
  for (const char* section : {"achievements", "funnels", "presence_writers", "stats"}) {
    const Json value = stored.is_object() ? stored.value(section, Json()) : Json();
    view[section] = value.is_null() ? Json::array() : value;
  }
  return view;
}

// Returns the first problem found, worded with the section's name, or an empty string when the
// definition is acceptable.
std::string definitionProblem(const std::string& section, const Json& definition) {
  std::string where = "a definition in " + section;
  if (!definition.is_object()) return where + " is not an object";
  if (std::string unknown = unknownMember(definition, {"slug", "name", "op", "writers"});
      !unknown.empty())
    return where + " has the unknown member " + unknown;
  // The slug is the one required member; a missing one is read as null and refused like an
  // unfilled one.
  if (!isFilledText(definition.value("slug", Json()))) return where + " has no slug";
  for (const char* text : {"name", "op"})
    if (definition.contains(text) && !isText(definition[text]))
      return where + ": " + text + " must be a text";
  // Leaving writers out and sending null count as the same.
  const Json writers = definition.value("writers", Json());
  if (!writers.is_null() && !isTextList(writers))
    return where + ": writers must be null or a list of texts";
  return "";
}

// Judges the whole body before the store is touched, so one bad definition refuses every section
// of the PUT and none is replaced.
std::string progressProblem(const Json& body) {
  if (!body.is_object() || body.empty()) return "the body must name at least one section";
  if (std::string unknown =
          unknownMember(body, {"achievements", "stats", "funnels", "presence_writers"});
      !unknown.empty())
    return "unknown section " + unknown;
  for (const char* section : kDefinitionSections) {
    if (!body.contains(section)) continue;
    if (!body[section].is_array()) return std::string(section) + " must be a list";
    for (const Json& definition : body[section])
      if (std::string problem = definitionProblem(section, definition); !problem.empty())
        return problem;
  }
  // Kept apart from the loop above because this section holds plain texts, not definition objects.
  if (body.contains(kWriters) && !isTextList(body[kWriters]))
    return "presence_writers must be a list of texts";
  return "";
}

void showProgress(ApiCall& call) {
  call.ok(call.store.read([](const Json& state) { return progressView(state); }));
}

void replaceProgress(ApiCall& call) {
  std::optional<Json> body = call.jsonBody();
  if (!body) return;
  if (std::string problem = progressProblem(*body); !problem.empty())
    return call.fail(400, kBadRequest, problem);
  call.store.update([&](Json& state) {
    // Indexing creates a null member when progress is absent; that, or any other non-object, is
    // turned into an empty object so sections can be assigned into it.
    Json& progress = state["progress"];
    if (!progress.is_object()) progress = Json::object();
    // Assignment replaces a section and does not merge it: {"stats": []} empties stats and leaves
    // the other three alone. The names were checked already, so no unknown section gets stored.
    for (const auto& [section, value] : body->items()) progress[section] = value;
    call.ok(progressView(state));
  });
}

}  // namespace

void addProgressRoutes(Router& router) {
  router.add("GET", "/tool/progress", showProgress);
  router.add("PUT", "/tool/progress", replaceProgress);
}

}  // namespace devstore
