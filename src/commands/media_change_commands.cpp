/*
 * Turns the `media` subcommands that change the store page into requests. Cover, thumbnail and add
 * pass image paths to addMedia; delete, move and order work on uids, which they normalize and
 * check before a client is opened. Move and order read the current gallery first and then send the
 * complete new order. Each real run ends in mediaResult with the resulting media state, and each
 * rehearsal ends with a dryResult carrying the same action name.
 */
#include "commands/media_change_commands.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/error.h"
#include "media/gallery_order.h"
#include "media/media_state.h"
#include "media/media_upload.h"
#include "run/credentials.h"
#include "run/dry_run.h"
#include "store/uid.h"
#include "text/ascii_case.h"
#include "text/form.h"
#include "text/trim.h"

namespace gantrix {
namespace {

constexpr std::string_view kAuthentication =
    R"(Authenticates with the game's deploy key: KORVANE_ACCESS_TOKEN and
KORVANE_SECRET_KEY (or --secret-stdin).)";

// A help text with the paragraph on authentication after it.
std::string withAuthentication(std::string_view text) {
  return std::string(text) + "\n\n" + std::string(kAuthentication);
}

// Uids and targets as the user typed them, made comparable with the
// service's lower-case uids.
std::string normalized(std::string_view argument) {
  // Trims and lower-cases, so " Cover " matches "cover" and a uid pasted in capitals matches the
  // gallery's.
  return lowerASCII(trimSpace(argument));
}

// The endpoint takes the whole gallery, not a single change: the order a, b is sent as {"order":
// ["a", "b"]}.
Json orderBody(const std::vector<std::string>& order) {
  Json body = Json::object();
  body["order"] = order;
  return body;
}

// The JSON result of a rehearsal. Callers pass the same action name that they give to mediaResult,
// so a script sees one name in both cases.
Json dryResult(std::string_view action) {
  return {{"action", std::string(action)}, {"ok", true}};
}

std::string orderStep(const std::vector<std::string>& order) {
  std::string text = "set the gallery order to";
  for (const std::string& uid : order) text += " " + uid;
  return text;
}

// Serves both cover and thumbnail: `kind` selects the image slot and is also the action name in
// the result. The position is -1 because a single image has no gallery index.
void replaceImage(Context& context, const std::string& kind) {
  net::Client client = deployClient(context);
  // A rehearsal returns before addMedia, so the image is checked here explicitly. The check
  // precedes previewed, so an image it rejects ends the run before any step is announced.
  if (context.dryRun()) checkMediaBatch(kind, {context.args().at(0)}, -1);
  if (previewed(context, client, "replace the " + kind + " with " + context.args().at(0),
                dryResult(kind)))
    return;
  mediaResult(context, kind, addMedia(client, kind, {context.args().at(0)}, -1));
}

// A negative position means append, and the option's default of -1 relies on that; 0 inserts
// before the first image. The same value goes to the check, the preview and the upload.
void runAdd(Context& context) {
  int64_t position = context.options().int64("position");
  net::Client client = deployClient(context);
  if (context.dryRun()) checkMediaBatch("gallery", context.args(), position);
  std::string where = position < 0 ? "at the end" : fmt::format("at index {}", position);
  if (previewed(context, client,
                fmt::format("add {} gallery image(s) {}", context.args().size(), where),
                dryResult("add")))
    return;
  mediaResult(context, "add", addMedia(client, "gallery", context.args(), position));
}

// Accepts two fixed words or a uid. Anything else is refused before credentials are read or a
// request is made.
void runDelete(Context& context) {
  std::string target = normalized(context.args().at(0));
  if (target != "cover" && target != "thumbnail" && !validUID(target))
    throw usageError("give a gallery image uid, cover or thumbnail");
  net::Client client = deployClient(context);
  if (previewed(context, client, "delete " + target, dryResult("delete"))) return;
  // The target becomes one escaped path segment, and the reply is parsed as the media state after
  // the deletion.
  mediaResult(context, "delete", parseMedia(client.Delete("/tool/media/" + pathEscape(target))));
}

// Computes the new order locally and sends it in full. With a gallery of a, b, c, moving c to 0
// sends c, a, b. The gallery is read in a rehearsal as well, because the announced order depends
// on it.
void runMove(Context& context) {
  int64_t to = context.options().int64("to");
  std::string uid = normalized(context.args().at(0));
  if (!validUID(uid)) throw usageError("give a gallery image uid (see gantrix media list)");
  net::Client client = deployClient(context);
  std::vector<std::string> order = reorderMove(getMedia(client).uids(), uid, to);
  // Reading the gallery has confirmed the key already.
  if (context.dryRun()) return finishDryRun(context, {orderStep(order)}, dryResult("move"));
  mediaResult(context, "move", parseMedia(client.putJSON("/tool/media/order", orderBody(order))));
}

// Arguments are normalized before the uid check, but the error quotes the text as the user typed
// it. Once all are well formed, the list is compared with the gallery's own uids, since only the
// service knows which images must be named.
void runOrder(Context& context) {
  std::vector<std::string> order;
  for (const std::string& argument : context.args()) {
    order.push_back(normalized(argument));
    if (!validUID(order.back())) throw usageError(fmt::format("{} is not an image uid", argument));
  }
  net::Client client = deployClient(context);
  validateOrder(order, getMedia(client).uids());
  if (context.dryRun()) return finishDryRun(context, {orderStep(order)}, dryResult("order"));
  mediaResult(context, "order", parseMedia(client.putJSON("/tool/media/order", orderBody(order))));
}

}  // namespace

// The kind is copied into a string that the lambda captures by value, because the command is run
// long after this call and the caller's view may be gone by then. The lambda builds the Context
// itself, since replaceImage needs the kind besides the context.
cli::Command singleImageCmd(std::string_view kind) {
  std::string k(kind);
  return {.use = k + " <image>",
          .shortHelp = "Replace the " + k + " image",
          .longHelp =
              withAuthentication("Upload one image as the " + k + ", replacing the current one."),
          .example = "  gantrix media " + k + " art/" + k + ".png",
          .args = cli::exactArgs(1),
          .run = [k](cli::Invocation& invocation) {
            Context context(invocation);
            replaceImage(context, k);
          }};
}

// The argument limit and the highest index come from constants, but the "1-10" in the short help
// is plain text and has to be edited along with kGalleryBatch.
cli::Command mediaAddCommand() {
  return {.use = "add <image>...",
          .shortHelp = "Add 1-10 gallery images",
          .longHelp = withAuthentication(
              R"(Add gallery images. Without --position they are appended; with it they are
inserted at that index (0 is first) and the rest shift down.)"),
          .example =
              R"(  gantrix media add shot1.png shot2.png
  gantrix media add hero.png --position 0)",
          .options = {{.name = "position",
                       .type = cli::OptionType::Int,
                       .help = fmt::format("Insert at this gallery index (0-{}); default appends",
                                           kHighestGalleryIndex),
                       .defaultValue = "-1"}},
          .args = cli::rangeArgs(1, static_cast<int>(kGalleryBatch)),
          .run = handler(runAdd)};
}

cli::Command mediaDeleteCommand() {
  return {.use = "delete <image-uid|cover|thumbnail>",
          .shortHelp = "Delete a gallery image, or clear the cover or thumbnail",
          .longHelp = withAuthentication(
              R"(Delete one gallery image by uid (see gantrix media list), or clear the cover
or thumbnail. A public listing keeps its cover and thumbnail: replace them
instead.)"),
          .example =
              R"(  gantrix media delete 5f1c2d3e-0000-4000-8000-000000000000
  gantrix media delete thumbnail)",
          .args = cli::exactArgs(1),
          .run = handler(runDelete)};
}

// Since --to is required, its default of -1 does not stand for "append" as it does in `media add`.
cli::Command mediaMoveCommand() {
  return {.use = "move <image-uid> --to N",
          .shortHelp = "Move one gallery image to a new position",
          .longHelp = withAuthentication(
              "Move one gallery image to index N (0 is first); the others keep their order."),
          .example = "  gantrix media move 5f1c2d3e-0000-4000-8000-000000000000 --to 0",
          .options = {{.name = "to",
                       .type = cli::OptionType::Int,
                       .help = "New gallery index (0 is first)",
                       .defaultValue = "-1",
                       .required = true}},
          .args = cli::exactArgs(1),
          .run = handler(runMove)};
}

// Only a minimum is set on the arguments: how many are right depends on the gallery, which
// runOrder reads later.
cli::Command mediaOrderCommand() {
  return {.use = "order <image-uid>...",
          .shortHelp = "Set the full gallery order",
          .longHelp = withAuthentication(
              "Set the gallery order. List every gallery image uid exactly once."),
          .example = "  gantrix media order uid-3 uid-1 uid-2",
          .args = cli::minimumArgs(1),
          .run = handler(runOrder)};
}

}  // namespace gantrix
