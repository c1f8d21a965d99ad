// Engine versions, the demo URL and the length limits of a build's fields.
#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "manifest/engine_version.h"
#include "manifest/field_validation.h"
#include "unit/usage_failure.h"

namespace gantrix {
namespace {

TEST(EngineVersionTest, NormalisesAndChecks) {
  // Surrounding spaces and one leading v or V are removed, and the suffix is lowercased. Whatever
  // is left empty, such as a lone "v", is returned as an empty string and not refused.
  const std::pair<const char*, const char*> passing[] = {
      {"v4.3", "4.3"},
      {"V4.3", "4.3"},
      {" 4.3 ", "4.3"},
      {"4.3.0-beta.2", "4.3.0-beta.2"},
      {"4.3.0.1", "4.3.0.1"},
      {"4.3-RC1", "4.3-rc1"},
      {"v", ""},
      {"", ""},
      {"  ", ""},
      {"4", "4"},
  };
  for (auto [in, want] : passing) EXPECT_EQ(validateEngineVersion(in), want) << in;

  // The second text is what the message quotes, which is the value after normalising: "vv4.3"
  // loses one v and is shown as "v4.3". Four numbers pass in the table above, five do not.
  const std::pair<const char*, const char*> failing[] = {
      {"4.3.0.1.2", "4.3.0.1.2"}, {"4.3 beta", "4.3 beta"},     {"vv4.3", "v4.3"},
      {"4.3-", "4.3-"},           {"4.3-beta_1", "4.3-beta_1"}, {".4", ".4"},
  };
  for (auto [in, shown] : failing)
    EXPECT_EQ(
        failureOf([&] { validateEngineVersion(in); }),
        std::string("engine_version \"") + shown + "\" must look like 4.3, 4.3.1 or 4.3.0-beta.2")
        << in;
  // "4.3-" is four bytes, so 29 digits make 33, one past the limit. The last check of this test
  // uses 28 digits and lands on exactly 32.
  std::string tooLong = "4.3-" + std::string(29, '1');
  EXPECT_EQ(failureOf([&] { validateEngineVersion(tooLong); }),
            "engine_version \"" + tooLong + "\" must look like 4.3, 4.3.1 or 4.3.0-beta.2");
  // 32 bytes pass.
  EXPECT_EQ(validateEngineVersion("4.3-12345678901234567890123456").size(), 30u);
  EXPECT_EQ(validateEngineVersion("4.3-1234567890123456789012345678").size(), 32u);
}

TEST(DemoURLTest, HttpOrHttpsWithAHost) {
  const std::string kMessage =
      "video/demo_url must be an http or https URL of at most 255 characters";
  // An empty URL passes, since the field is optional, and the scheme matches in any letter case.
  for (const char* good : {"", "https://host/x", "HTTPS://host/x", "http://example.com/v?x=1"})
    EXPECT_EQ(failureOf([&] { validateDemoURL(good); }), "") << good;
  std::string longest = "https://h/" + std::string(245, 'x');
  EXPECT_EQ(failureOf([&] { validateDemoURL(longest); }), "");
  for (const std::string& bad : {std::string("ftp://host/x"), std::string("https://"),
                                 std::string("host/x"), std::string("not a url"), longest + "x"})
    EXPECT_EQ(failureOf([&] { validateDemoURL(bad); }), kMessage) << bad;
}

TEST(BuildFieldsTest, LimitsInBytesInOrder) {
  // Takes the asset by value, so each call validates its own copy, and returns an empty string
  // when nothing was thrown.
  auto failure = [](BuildAsset asset) { return failureOf([&] { validateBuildFields(asset); }); };
  // All of these fields sit exactly at their limits together, so an off-by-one in one of them
  // would show up here.
  EXPECT_EQ(failure({.title = std::string(255, 't'),
                     .description = std::string(10000, 'd'),
                     .version = std::string(32, 'v'),
                     .changelog = std::vector<ChangelogEntry>(100)}),
            "");
  // The other fields stay empty in these rows and cause no failure: this check limits sizes and
  // does not require a title or a description.
  EXPECT_EQ(failure({.version = std::string(33, 'v')}), "version must be at most 32 characters");
  EXPECT_EQ(failure({.title = std::string(256, 't')}), "title must be at most 255 characters");
  // 200 characters of two bytes each are 400 bytes.
  std::string twoByteTitle;
  for (int i = 0; i < 200; ++i) twoByteTitle += "é";
  EXPECT_EQ(failure({.title = twoByteTitle}), "title must be at most 255 characters");
  EXPECT_EQ(failure({.description = std::string(10001, 'd')}),
            "description must be at most 10000 characters");
  EXPECT_EQ(failure({.changelog = std::vector<ChangelogEntry>(101)}),
            "changelog can have at most 100 entries");
  // The video field goes through the same URL rule, with the same message, as validateDemoURL.
  EXPECT_EQ(failure({.video = "ftp://x/y"}),
            "video/demo_url must be an http or https URL of at most 255 characters");
  // The first failure wins.
  EXPECT_EQ(failure({.title = std::string(256, 't'), .version = std::string(33, 'v')}),
            "version must be at most 32 characters");
}

}  // namespace
}  // namespace gantrix
