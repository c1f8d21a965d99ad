// progress.yml: a game's achievements, stats, funnels and presence writers.
// A section counts only when its key holds a list: an absent key and a key
// with no value leave the service's section alone, an empty list clears it.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/json.h"

namespace gantrix {

struct ProgressDef {
  std::string slug;
  std::string name;
  std::string op;
  // Absent when the entry has no writers (sent as null), else the list.
  std::optional<std::vector<std::string>> writers;
};

struct ProgressFileDoc {
  std::string spec;
  std::optional<std::vector<ProgressDef>> achievements;
  std::optional<std::vector<ProgressDef>> stats;
  std::optional<std::vector<ProgressDef>> funnels;
  std::optional<std::vector<std::string>> presenceWriters;
};

// Reads the YAML text by the manifests' YAML 1.2 core rules. Scalars are read
// as their text wherever text is expected; a mapping or list in such a place,
// a section that is not a list and malformed YAML (duplicate keys included)
// throw the usage error "progress file: {}". Other keys are ignored; with
// `warnings`, each is named there as the manifests' unknown keys are
// ("Warning: <file>:<line>: unknown key "achievments" (did you mean
// "achievements"?)"). A top-level version is no mistake and stays quiet.
ProgressFileDoc parseProgressFile(std::string_view text, const std::string& file = {},
                                  std::ostream* warnings = nullptr);

// One definition as the service takes it: slug, name and op when not empty,
// then writers (null when absent).
Json progressDefJSON(const ProgressDef& def);

// The request body: one member per present section, keys in sorted order.
Json progressBody(const ProgressFileDoc& doc);

// The checks before anything is sent: "spec must be progress", then "the
// file has no achievements, stats, funnels, or presence_writers section".
// Gives the body.
Json checkedProgressBody(const ProgressFileDoc& doc);

}  // namespace gantrix
