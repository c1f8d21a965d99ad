// Numbers written where a manifest wants text: the record keeps the number's
// canonical text, and a warning names the line, the field and both forms
// whenever those differ from what was written.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "manifest/manifest_yaml.h"
#include "manifest/yaml_reader.h"

namespace gantrix {
namespace {

std::string lossyWarningsFor(const std::string& text) {
  std::ostringstream warnings;
  warnLossyTexts(readYAML(text), "build.yml", warnings);
  return warnings.str();
}

std::string lossyLine(int line, const std::string& key, const std::string& written,
                      const std::string& read) {
  return "Warning: build.yml:" + std::to_string(line) + ": " + key + " " + written +
         " is read as the number " + read + "; write \"" + written + "\" to keep it as text\n";
}

TEST(ManifestLossyNumbersTest, WarnsWhereTheTextChanges) {
  const std::string build = "version: v1\nspec: build\nasset:\n  title: T\n";
  const std::string files = "version: v1\nspec: addfiles\nasset:\n  type: game\n";
  struct Case {
    std::string text;
    std::string want;
  };
  for (const Case& c : {
           Case{build + "  version: 1.10\n", lossyLine(5, "version", "1.10", "1.1")},
           Case{build + "  version: 1.0\n", lossyLine(5, "version", "1.0", "1")},
           Case{build + "  engine_version: 0x1F\n", lossyLine(5, "engine_version", "0x1F", "31")},
           Case{"version: v1\nspec: build\nasset:\n  title: 1e3\n",
                lossyLine(4, "title", "1e3", "1000")},
           Case{files + "  version: 007\n  channel: +5\n",
                lossyLine(5, "version", "007", "7") + lossyLine(6, "channel", "+5", "5")},
           // Nested records and lists of texts are looked at too.
           Case{build + "  platforms:\n    - os: linux\n      channel: 2.50\n",
                lossyLine(7, "channel", "2.50", "2.5")},
           Case{build + "  media:\n    gallery:\n      - 1.0\n",
                lossyLine(7, "gallery", "1.0", "1")},
           // What reads back as written: quiet.
           Case{build + "  version: \"1.10\"\n  engine_version: 4.3\n  description: 12\n", ""},
           Case{build + "  version: 0.0.1\n  channel: 1.2.0\n  arch: true\n", ""},
           // The top level is read as written, unknown keys are not read at
           // all, and another spec's asset is not looked at.
           Case{"version: 1.0\nspec: build\nasset:\n  notes: 1.10\n", ""},
           Case{"version: v1\nspec: other\nasset:\n  version: 1.10\n", ""},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lossyWarningsFor(c.text), c.want);
  }
}

}  // namespace
}  // namespace gantrix
