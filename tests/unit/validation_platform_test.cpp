// Platform names: aliases, normalisation and the checks against the vocabulary.
#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "manifest/platform_validation.h"
#include "unit/platform_choices.h"
#include "unit/usage_failure.h"

namespace gantrix {
namespace {

// Spelled out in full, so that adding, removing or reordering an arch in the vocabulary has to be
// matched here. The channel rule below is likewise the shared end of several messages.
const std::string kArchChoices = "x86_64, x86, arm64, arm32, arm, universal, wasm32, wasm";
const std::string kChannelRule = "1-32 lowercase letters, digits, - or _ (stable, beta, ...)";

TEST(PlatformValidationTest, NormalisesAliasesCaseAndSpace) {
  // The rows are filled by position: the three inputs first, then the three results in the same
  // order.
  struct Case {
    std::string os, arch, channel, wantOS, wantArch, wantChannel;
  };
  // Trimming and lowercasing come before the alias lookup, so " OSX " is found as osx and becomes
  // macos. Aliases lead to one name each: aarch64 becomes arm64, while arm stays arm. An empty
  // channel becomes stable, and 32 characters is the longest channel that passes.
  const Case cases[] = {
      {"Win64", "AMD64", "Beta", "windows", "x86_64", "beta"},
      {" OSX ", "x64", "", "macos", "x86_64", "stable"},
      {"Darwin", "aarch64", "nightly_2", "macos", "arm64", "nightly_2"},
      {"win", "arm", " alpha ", "windows", "arm", "alpha"},
      {"win32", "universal", "1", "windows", "universal", "1"},
      {"mac", "wasm32", std::string(32, 'c'), "macos", "wasm32", std::string(32, 'c')},
      {"any", "wasm", "stable", "any", "wasm", "stable"},
  };
  for (const Case& c : cases) {
    PlatformSpec platform = validatePlatform(c.os, c.arch, c.channel);
    EXPECT_EQ(platform.os, c.wantOS) << c.os;
    EXPECT_EQ(platform.arch, c.wantArch) << c.arch;
    EXPECT_EQ(platform.channel, c.wantChannel) << c.channel;
  }
  // Aliases belong to their own field: an OS alias is no arch and the other way.
  EXPECT_EQ(normalizePlatform("x64", "win", "").os, "x64");
  // normalizePlatform rewrites names without checking them, so "win" comes back unchanged as an
  // arch, with no error. Refusing is left to validatePlatform.
  EXPECT_EQ(normalizePlatform("x64", "win", "").arch, "win");
}

TEST(PlatformValidationTest, RefusesWhatIsNotSupported) {
  // An empty os or arch is refused here, unlike an empty channel. A channel has to start with a
  // letter or digit: "_beta" fails, though "nightly_2" passes above with its underscore further
  // in.
  const std::tuple<const char*, const char*, std::string, std::string> cases[] = {
      {"freebsd", "x86_64", "", "os \"freebsd\" is not supported; use one of " + kOSChoices},
      {"", "x86_64", "", "os \"\" is not supported; use one of " + kOSChoices},
      {"linux", "i386", "", "arch \"i386\" is not supported; use one of " + kArchChoices},
      {"linux", "", "", "arch \"\" is not supported; use one of " + kArchChoices},
      {"linux", "x86", std::string(33, 'c'),
       "channel \"" + std::string(33, 'c') + "\" is invalid; it must be " + kChannelRule},
      {"linux", "x86", "-beta", "channel \"-beta\" is invalid; it must be " + kChannelRule},
      {"linux", "x86", "_beta", "channel \"_beta\" is invalid; it must be " + kChannelRule},
      {"linux", "x86", "my beta", "channel \"my beta\" is invalid; it must be " + kChannelRule},
  };
  for (const auto& [os, arch, channel, want] : cases)
    EXPECT_EQ(failureOf([&] { validatePlatform(os, arch, channel); }), want) << os << arch;
}

// A filter is normalised like a platform, but an empty field stays empty: no channel is filled in,
// because stable would be a restriction the caller did not ask for.
TEST(PlatformValidationTest, FiltersMayBeEmpty) {
  PlatformSpec none = validateFilter("", "", "");
  EXPECT_EQ(none.os + none.arch + none.channel, "");
  PlatformSpec some = validateFilter(" Win64", "", "Beta");
  EXPECT_EQ(some.os, "windows");
  EXPECT_EQ(some.arch, "");
  EXPECT_EQ(some.channel, "beta");

  // All three values are wrong at first and are then cleared one by one, which shows the order os,
  // arch, channel. These messages list the choices without quoting the bad value.
  EXPECT_EQ(failureOf([] { validateFilter("freebsd", "ppc", "x y"); }),
            "os must be one of " + kOSChoices);
  EXPECT_EQ(failureOf([] { validateFilter("", "ppc", "x y"); }),
            "arch must be one of " + kArchChoices);
  EXPECT_EQ(failureOf([] { validateFilter("", "", "x y"); }), "channel must be " + kChannelRule);
}

}  // namespace
}  // namespace gantrix
