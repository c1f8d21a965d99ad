// What a build run will do, decided by the reads that follow every local
// check and come before the first creation: for each platform, reuse the
// store's build or create one (--reuse), and whether the gallery is added
// and has room for it. A dry run makes the same reads and reports the plan.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "manifest/manifest.h"
#include "media/media_state.h"
#include "net/client.h"
#include "text/json.h"

namespace gantrix {

struct BuildChoices {
  bool reuse = false;        // --reuse: a platform's existing build is used, not doubled
  bool galleryOnce = false;  // --gallery-once: no gallery when every build is reused
};

struct BuildPlan {
  // Per platform, in order: the store's matching build, when it was looked up
  // and found. Looked up with --reuse, and in a dry run for its notes.
  std::vector<std::optional<Json>> existing;
  bool reuse = false;
  bool addGallery = false;
  // The gallery before the run, read when the run adds to it (with --reuse
  // or in a dry run).
  std::optional<MediaState> media;

  bool reuses(size_t platform) const { return reuse && existing[platform].has_value(); }
};

// Throws the usage error "--gallery-once needs --reuse (...)" for choices
// that cannot work; a local check.
void checkBuildChoices(const BuildChoices& choices);

// The reads, made with --reuse and in a dry run (a real run without --reuse
// sends only the documented requests): each platform's lookup, then the
// media state when gallery images will be added. Throws the usage error of
// checkGalleryRoom when they do not fit.
BuildPlan planBuild(net::Client& client, const BuildAsset& asset,
                    const std::vector<PlatformSpec>& platforms, const BuildChoices& choices,
                    bool dryRun);

// "linux/x86_64 (stable)", or "no platform".
std::string platformText(const PlatformSpec& platform);

// The dry run's lines: each platform's build (reused, or created with a
// note when the store has one already), the symbols, the images.
std::vector<std::string> plannedSteps(const BuildAsset& asset,
                                      const std::vector<PlatformSpec>& platforms,
                                      const BuildPlan& plan);

// The dry run's result: the builds as the real run would list them.
Json plannedResult(const BuildAsset& asset, const std::vector<PlatformSpec>& platforms,
                   const BuildPlan& plan);

}  // namespace gantrix
