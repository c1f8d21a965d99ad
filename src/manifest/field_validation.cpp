/*
 * Holds a build's text lengths, changelog size and demo address to the store's limits, throwing a
 * usage error at the first breach. Sizes are counted in bytes, so a two-byte UTF-8 letter counts
 * twice.
 */
#include "manifest/field_validation.h"

#include <variant>

#include <fmt/format.h>

#include "core/error.h"
#include "net/url.h"
#include "store/limits.h"

namespace gantrix {
namespace {

void checkLength(std::string_view field, const std::string& text, size_t limit) {
  if (text.size() > limit)
    throw usageError(fmt::format("{} must be at most {} characters", field, limit));
}

}  // namespace

void validateDemoURL(std::string_view url) {
  if (url.empty()) return;
  auto parsed = net::parseURL(url);
  const auto* parts = std::get_if<net::URLParts>(&parsed);
  // The null test comes first because parts is null when parseURL returned something other than
  // URLParts.
  bool web = parts != nullptr && (parts->scheme == "http" || parts->scheme == "https");
  if (!web || url.size() > kMaxVideoBytes)
    throw usageError(fmt::format(
        "video/demo_url must be an http or https URL of at most {} characters", kMaxVideoBytes));
}

void validateBuildFields(const BuildAsset& asset) {
  checkLength("version", asset.version, kMaxVersionBytes);
  checkLength("title", asset.title, kMaxTitleBytes);
  checkLength("description", asset.description, kMaxDescriptionBytes);
  if (asset.changelog.size() > kMaxChangelogEntries)
    throw usageError(fmt::format("changelog can have at most {} entries", kMaxChangelogEntries));
  validateDemoURL(asset.video);
}

}  // namespace gantrix
