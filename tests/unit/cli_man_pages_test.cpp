// Manual pages from the command model: what roff would misread in a text,
// the layout of a command page and of a group page, and which pages exist.
#include <gtest/gtest.h>

#include "cli/command.h"
#include "cli/man_pages.h"

namespace cli {
namespace {

TEST(RoffLineTest, EscapesWhatRoffWouldReadAsControl) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain words", "plain words"},
      // A line that starts with a control character would be a request.
      {".hidden request", "\\&.hidden request"},
      {"'quoted request", "\\&'quoted request"},
      {"mid-line . and ' stay", "mid\\-line . and ' stay"},
      // A backslash is roff's escape character; a hyphen is typeset as one.
      {"C:\\games\\out", "C:\\egames\\eout"},
      {"--dry-run -p", "\\-\\-dry\\-run \\-p"},
      {"\\fB not a font", "\\efB not a font"},
      {"", ""},
  };
  for (const auto& [text, roff] : cases) EXPECT_EQ(roffLine(text), roff) << text;
}

class ManPageTest : public ::testing::Test {
 protected:
  ManPageTest() {
    Command& media = root.add({.use = "media", .shortHelp = "Manage media"});
    add = &media.add({.use = "add <image>...",
                      .shortHelp = "Add 1-10 images",
                      // Filled paragraphs, one with a line that starts with a dot, an
                      // indented table kept as it stands, trailing blanks.
                      .longHelp = "Adds images to the gallery.  \n.png and .jpg are accepted.\n\n"
                                  "  TOOL_KEY    the key\n  TOOL_DIR    C:\\art\n\nSee --position.",
                      .example = "  tool media add a.png\n\n  tool media add 'b c.png' -p 0\n",
                      .options = {{.name = "position",
                                   .shorthand = 'p',
                                   .type = OptionType::Int,
                                   .help = "Insert at this index",
                                   .defaultValue = "-1"},
                                  {.name = "dir", .help = "Where from", .defaultValue = "art"},
                                  {.name = "secret", .help = "Never shown", .hidden = true}},
                      .run = [](Invocation&) {}});
    media.add({.use = "list", .shortHelp = "List images", .run = [](Invocation&) {}});
    root.add({.use = "gendocs", .shortHelp = "Pages", .hidden = true, .run = [](Invocation&) {}});
    addHelpCommand(root);
    linkParents(root);
  }

  const Command* child(const Command& parent, std::string_view name) {
    for (const auto& command : parent.children()) {
      if (command->name() == name) return command.get();
    }
    return nullptr;
  }

  Command root{.use = "tool",
               .shortHelp = "A tool",
               .version = "1.2.3",
               .persistentOptions = {{.name = "json", .type = OptionType::Bool, .help = "JSON"}}};
  const Command* add = nullptr;
  ManPageFooter footer{.date = "2027-01-01", .source = "tool 1.2.3"};
};

TEST_F(ManPageTest, CommandPageLayout) {
  EXPECT_EQ(manPage(*add, footer),
            ".TH \"TOOL-MEDIA-ADD\" 1 \"2027-01-01\" \"tool 1.2.3\" \"User Commands\"\n"
            ".ad l\n"
            ".nh\n"
            ".SH NAME\n"
            "tool\\-media\\-add \\- Add 1\\-10 images\n"
            ".SH SYNOPSIS\n"
            ".nf\n"
            "\\fBtool media add\\fR <image>... [flags]\n"
            ".fi\n"
            ".SH DESCRIPTION\n"
            "Adds images to the gallery.\n"
            "\\&.png and .jpg are accepted.\n"
            ".PP\n"
            ".nf\n"
            "  TOOL_KEY    the key\n"
            "  TOOL_DIR    C:\\eart\n"
            ".fi\n"
            ".PP\n"
            "See \\-\\-position.\n"
            ".SH OPTIONS\n"
            ".TP\n"
            "\\fB\\-\\-dir\\fR \\fIstring\\fR\n"
            "Where from (default \"art\")\n"
            ".TP\n"
            "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
            "help for add\n"
            ".TP\n"
            "\\fB\\-p\\fR, \\fB\\-\\-position\\fR \\fIint\\fR\n"
            "Insert at this index (default \\-1)\n"
            ".SS \"Options inherited from parent commands\"\n"
            ".TP\n"
            "\\fB\\-\\-json\\fR\n"
            "JSON\n"
            ".SH EXAMPLES\n"
            ".nf\n"
            "  tool media add a.png\n"
            ".sp\n"
            "  tool media add 'b c.png' \\-p 0\n"
            ".fi\n"
            ".SH SEE ALSO\n"
            ".BR tool\\-media (1)\n");
}

// A group has no use line of its own, and the root's page lists --version.
TEST_F(ManPageTest, GroupAndRootPages) {
  std::string media = manPage(*child(root, "media"), footer);
  EXPECT_NE(media.find(".SH SYNOPSIS\n.nf\n\\fBtool media\\fR [command]\n.fi\n"), std::string::npos)
      << media;
  EXPECT_EQ(media.find("EXAMPLES"), std::string::npos);
  EXPECT_TRUE(media.ends_with(
      ".SH SEE ALSO\n.BR tool (1),\n.BR tool\\-media\\-add (1),\n.BR tool\\-media\\-list (1)\n"))
      << media;

  std::string top = manPage(root, footer);
  EXPECT_NE(top.find(".TP\n\\fB\\-v\\fR, \\fB\\-\\-version\\fR\nversion for tool\n"),
            std::string::npos)
      << top;
  EXPECT_EQ(top.find("inherited"), std::string::npos);
  // Neither the hidden command nor help is named.
  EXPECT_TRUE(top.ends_with(".SH SEE ALSO\n.BR tool\\-media (1)\n")) << top;
}

TEST_F(ManPageTest, OnePagePerReferencePageInTheSameOrder) {
  std::vector<std::string> names;
  for (const ReferencePage& page : manPages(root, footer)) names.push_back(page.fileName);
  std::vector<std::string> markdown;
  for (const ReferencePage& page : referencePages(root)) markdown.push_back(page.fileName);
  EXPECT_EQ(names, (std::vector<std::string>{"tool-media-add.1", "tool-media-list.1",
                                             "tool-media.1", "tool.1"}));
  EXPECT_EQ(markdown, (std::vector<std::string>{"tool_media_add.md", "tool_media_list.md",
                                                "tool_media.md", "tool.md"}));
}

}  // namespace
}  // namespace cli
