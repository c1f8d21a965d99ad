/*
 * Assembles the `media` group from a list subcommand, defined here, and the changing subcommands
 * built by the functions of media_change_commands.h. Listing fetches the media state with the
 * deploy key and prints it through mediaResult, the same function that reports the outcome of a
 * change.
 */
#include "commands/media_commands.h"

#include "commands/media_change_commands.h"
#include "media/media_state.h"
#include "run/credentials.h"

namespace gantrix {
namespace {

// "list" is the action name for the result, as "add" or "move" is for the changing commands.
void runMediaList(Context& context) {
  net::Client client = deployClient(context);
  mediaResult(context, "list", getMedia(client));
}

cli::Command mediaListCommand() {
  return {.use = "list",
          .shortHelp = "Show the cover, thumbnail and gallery with image uids",
          .example = R"(  gantrix media list
  gantrix media list --json)",
          .args = cli::noArgs(),
          .run = handler(runMediaList)};
}

}  // namespace

// The sizes and counts in the long help are literal text that no constant feeds, so a changed
// limit has to be edited here too.
cli::Command mediaCommand() {
  cli::Command media{
      .use = "media",
      .shortHelp = "Manage store page images (cover, thumbnail, gallery)",
      .longHelp =
          R"(Manage the store page images of the game that owns the deploy key.

Images must be PNG, JPEG, GIF or WebP. The type is checked from the file
contents, not the extension.

  Thumbnail:  960x540 to 1920x1080, 16:9, at most 5 MB.
  Cover:      1024x576 to 2048x1152, 16:9, at most 8 MB.
  Screenshot: 1280x720 to 2048x1152, 16:9, at most 10 MB.

The gallery holds up to 20 screenshots; a public listing needs at least 4,
a cover and a thumbnail.

Authenticates with the game's deploy key: KORVANE_ACCESS_TOKEN and
KORVANE_SECRET_KEY (or --secret-stdin).)",
      .example =
          R"(  gantrix media list
  gantrix media cover art/cover.png
  gantrix media add shots/*.png --position 0
  gantrix media move 5f1c...-uid --to 2)",
  };
  media.add(mediaListCommand());
  // Every command but list changes the gallery, so each can be rehearsed.
  addDryRunFlag(media.add(singleImageCmd("cover")));
  // The same builder as for the cover; the word passed in becomes both the subcommand's name and
  // the kind of image it replaces.
  addDryRunFlag(media.add(singleImageCmd("thumbnail")));
  addDryRunFlag(media.add(mediaAddCommand()));
  addDryRunFlag(media.add(mediaDeleteCommand()));
  addDryRunFlag(media.add(mediaMoveCommand()));
  addDryRunFlag(media.add(mediaOrderCommand()));
  return media;
}

}  // namespace gantrix
