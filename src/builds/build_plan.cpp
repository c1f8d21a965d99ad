/*
 * Decides per platform whether a build is reused or created, and whether gallery images are added,
 * then renders that plan as text lines or as JSON. planBuild does the requests, and the two
 * renderers work from the plan alone. The vector of existing builds runs parallel to the
 * platforms, so the same platform list must be passed to planning and rendering.
 */
#include "builds/build_plan.h"

#include <fmt/format.h>

#include "builds/build_ids.h"
#include "builds/build_images.h"
#include "builds/platform_build.h"
#include "core/error.h"

namespace gantrix {

void checkBuildChoices(const BuildChoices& choices) {
  if (choices.galleryOnce && !choices.reuse)
    throw usageError(
        "--gallery-once needs --reuse (without it every run creates builds and adds the "
        "gallery)");
}

BuildPlan planBuild(net::Client& client, const BuildAsset& asset,
                    const std::vector<PlatformSpec>& platforms, const BuildChoices& choices,
                    bool dryRun) {
  // Sized up front, even when no lookup follows, because reuses(i) and plannedSteps index it by
  // platform. An empty entry means either not looked up or not found.
  BuildPlan plan{.existing = std::vector<std::optional<Json>>(platforms.size()),
                 .reuse = choices.reuse};
  // Without --reuse a real run sends only the documented requests.
  const bool reads = choices.reuse || dryRun;
  if (reads)
    for (size_t i = 0; i < platforms.size(); ++i)
      plan.existing[i] = findBuild(client, asset.type, asset.version, appID(asset.app),
                                   platforms[i].os, platforms[i].arch, platforms[i].channel);
  // Without --reuse, reuses(i) is false for each platform, so one platform is enough to set this.
  // With --reuse it takes one platform without a store build: with two found of three, the gallery
  // is still added under --gallery-once, and with three of three it is not.
  bool createsAny = false;
  for (size_t i = 0; i < platforms.size(); ++i) createsAny |= !plan.reuses(i);
  // A job whose builds all exist ran before and added its gallery then.
  plan.addGallery = galleryImageCount(asset) > 0 && (createsAny || !choices.galleryOnce);
  // Room is checked here, before the plan is returned, so a gallery that does not fit stops the
  // run before a caller can act on the plan.
  if (plan.addGallery && reads) {
    plan.media = getMedia(client);
    checkGalleryRoom(*plan.media, galleryImageCount(asset));
  }
  return plan;
}

std::string platformText(const PlatformSpec& platform) {
  if (platform.os.empty()) return "no platform";
  return fmt::format("{}/{} ({})", platform.os, platform.arch, platform.channel);
}

std::vector<std::string> plannedSteps(const BuildAsset& asset,
                                      const std::vector<PlatformSpec>& platforms,
                                      const BuildPlan& plan) {
  std::vector<std::string> steps;
  for (size_t i = 0; i < platforms.size(); ++i) {
    std::string platform = platformText(platforms[i]);
    // Can hold a build even when reuses(i) is false: a dry run without --reuse looks builds up
    // too, and that is the case the note below covers.
    const std::optional<Json>& existing = plan.existing[i];
    if (plan.reuses(i)) {
      steps.push_back(fmt::format("reuse build {} for {}", buildIDOf(*existing), platform));
      continue;
    }
    std::string step = fmt::format("create a {} build for {}", asset.version, platform);
    // Creating never reuses; a second build of the same version is worth a word.
    if (existing)
      step += fmt::format(" (the store already has build {} for {}; --reuse would use it)",
                          buildIDOf(*existing), platform);
    steps.push_back(std::move(step));
  }
  if (!asset.symbols.empty()) steps.push_back("upload the symbols in " + asset.symbols);
  std::string images = buildImagesText(asset, plan.addGallery);
  const char* galleryKept = "every build is reused: the gallery stays as it is";
  // Tells "no gallery images named" from "named but held back"; only the second needs a line
  // saying so. With a cover, the reason is appended to the upload line; with gallery images alone,
  // `images` is empty and a separate step carries it.
  bool galleryLeft = !plan.addGallery && galleryImageCount(asset) > 0;
  // Dereferences plan.media, which planBuild fills only when it made its reads. The plan must
  // therefore come from a dry run or a --reuse run whenever it adds a gallery.
  if (plan.addGallery)
    images +=
        fmt::format(" (the gallery then holds {} of {})",
                    plan.media->gallery.size() + galleryImageCount(asset), plan.media->galleryMax);
  else if (galleryLeft && !images.empty())
    images += fmt::format(" ({})", galleryKept);
  if (!images.empty())
    steps.push_back("upload " + images);
  else if (galleryLeft)
    steps.push_back(fmt::format("add no gallery images ({})", galleryKept));
  return steps;
}

Json plannedResult(const BuildAsset& asset, const std::vector<PlatformSpec>& platforms,
                   const BuildPlan& plan) {
  Json builds = Json::array();
  for (size_t i = 0; i < platforms.size(); ++i) {
    BuildResult result{.app = appID(asset.app),
                       .os = platforms[i].os,
                       .arch = platforms[i].arch,
                       .channel = platforms[i].channel};
    // Only a reused build has an ID to report; for one still to be created, these fields keep the
    // defaults of BuildResult.
    if (plan.reuses(i)) {
      result.buildID = buildIDOf(*plan.existing[i]);
      result.appID = textOf(*plan.existing[i], "app_id");
      result.reused = true;
    }
    builds.push_back(buildResultJSON(result));
  }
  return {{"builds", std::move(builds)}, {"ok", true}};
}

}  // namespace gantrix
