#include "commands/media_commands.h"

#include "commands/media_change_commands.h"
#include "media/media_state.h"
#include "run/credentials.h"

namespace gantrix {
namespace {

void runMediaList(Context& context) {
  net::Client client = deployClient(context);
  mediaResult(context, "list", getMedia(client));
}

cli::Command mediaListCommand() {
  return {.use = "list",
          .shortHelp = "Show the cover, thumbnail and gallery with image uids",
          .example = "  gantrix media list\n  gantrix media list --json",
          .args = cli::noArgs(),
          .run = handler(runMediaList)};
}

}  // namespace

cli::Command mediaCommand() {
  cli::Command media{
      .use = "media",
      .shortHelp = "Manage store page images (cover, thumbnail, gallery)",
      .longHelp =
          "Manage the store page images of the game that owns the deploy key.\n\nImages must be "
          "PNG, JPEG, GIF or WebP. The type is checked from the file\ncontents, not the "
          "extension.\n\n  Thumbnail:  960x540 to 1920x1080, 16:9, at most 5 MB.\n  Cover:      "
          "1024x576 to 2048x1152, 16:9, at most 8 MB.\n  Screenshot: 1280x720 to 2048x1152, "
          "16:9, at most 10 MB.\n\nThe gallery holds up to 20 screenshots; a public listing "
          "needs at least 4,\na cover and a thumbnail.\n\nAuthenticates with the game's deploy "
          "key: KORVANE_ACCESS_TOKEN and\nKORVANE_SECRET_KEY (or --secret-stdin).",
      .example =
          "  gantrix media list\n  gantrix media cover art/cover.png\n  gantrix media add "
          "shots/*.png --position 0\n  gantrix media move 5f1c...-uid --to 2",
  };
  media.add(mediaListCommand());
  // Every command but list changes the gallery, so each can be rehearsed.
  addDryRunFlag(media.add(singleImageCmd("cover")));
  addDryRunFlag(media.add(singleImageCmd("thumbnail")));
  addDryRunFlag(media.add(mediaAddCommand()));
  addDryRunFlag(media.add(mediaDeleteCommand()));
  addDryRunFlag(media.add(mediaMoveCommand()));
  addDryRunFlag(media.add(mediaOrderCommand()));
  return media;
}

}  // namespace gantrix
