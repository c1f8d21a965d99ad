// Keys that no manifest record knows: warned with their line and, when a
// known key of the same record is close, the likely one; known keys and
// other specs' assets stay quiet.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "manifest/manifest_yaml.h"
#include "manifest/yaml_reader.h"

namespace gantrix {
namespace {

std::string warningsFor(const std::string& text) {
  std::ostringstream warnings;
  warnUnknownKeys(readYAML(text), "m.yml", warnings);
  return warnings.str();
}

TEST(ManifestUnknownKeysTest, WarnsWithLineAndCloseKey) {
  const std::string files = "version: v1\nspec: addfiles\nasset:\n  type: game\n";
  const std::string build = "version: v1\nspec: build\nasset:\n  title: T\n";
  struct Case {
    std::string text;
    std::string want;
  };
  for (const Case& c : {
           Case{files + "  engine_verison: 4.3\n",
                "Warning: m.yml:5: unknown key \"engine_verison\" (did you mean "
                "\"engine_version\"?)\n"},
           Case{files + "  files:\n    - file: a\n    - fiel: b\n",
                "Warning: m.yml:7: unknown key \"fiel\" (did you mean \"file\"?)\n"},
           Case{build + "  media:\n    covr: c.png\n",
                "Warning: m.yml:6: unknown key \"covr\" (did you mean \"cover\"?)\n"},
           Case{build + "  platforms:\n    - os: linux\n      arhc: x86_64\n",
                "Warning: m.yml:7: unknown key \"arhc\" (did you mean \"arch\"?)\n"},
           Case{"versoin: v1\nspec: build\n",
                "Warning: m.yml:1: unknown key \"versoin\" (did you mean \"version\"?)\n"},
           // Nothing close: no guess. Two edits make a two-letter key any other.
           Case{files + "  launcher_flags: -x\n  zz: 1\n",
                "Warning: m.yml:5: unknown key \"launcher_flags\"\n"
                "Warning: m.yml:6: unknown key \"zz\"\n"},
           Case{files + "  app:\n    id: a\n    nmae: A\n  os: linux\n  files: []\n",
                "Warning: m.yml:7: unknown key \"nmae\" (did you mean \"name\"?)\n"},
           // Every key known, or an asset of a spec without a record: quiet.
           Case{files + "  version: 1.0\n  engine_version: 4.3\n  symbols: s\n", ""},
           Case{"version: v1\nspec: other\nasset:\n  anything: 1\n", ""},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(warningsFor(c.text), c.want);
  }
}

}  // namespace
}  // namespace gantrix
