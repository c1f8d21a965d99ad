/*
 * Builds the `items` command group and runs its subcommands against the /tool/items endpoints. A
 * handler opens a client with the deploy key, turns the parsed options into a request and passes
 * the reply to relay together with the printer for that reply. Create, edit, icon, give and set
 * describe the request to previewed first and return without sending when it answers true; list
 * and schema go straight to the service. The local checks on the icon file and the recipients come
 * before previewed, so a rehearsal refuses the same input as a real run. Handlers share no state
 * beyond the Context they are given.
 */
#include "commands/items_command.h"

#include <string>

#include <fmt/format.h>

#include "commands/item_write.h"
#include "core/error.h"
#include "game/items_output.h"
#include "game/list_page.h"
#include "game/relay.h"
#include "net/multipart.h"
#include "run/credentials.h"
#include "run/dry_run.h"
#include "sys/file_handle.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

using cli::OptionType;

const cli::Option kCursorOption = {.name = "cursor",
                                   .help = "Page cursor from the previous next field"};

// Shared by create, edit, icon and give, so the flag has one name and one type; the handlers read
// it with int64("itemdef"), which has to agree with the Int64 type here. Edit is the one caller
// that passes false for `required`.
cli::Option itemdefOption(bool required) {
  return {.name = "itemdef",
          .type = OptionType::Int64,
          .help = "Steam itemdef id",
          .defaultValue = "0",
          .required = required};
}

// Fetches a single page per run. No loop follows the reply's next field: to read on, the user
// passes that value back with --cursor.
void runItemsList(Context& context) {
  net::Client client = deployClient(context);
  Json data = client.getJSON(pagePath("/tool/items", context.options().text("cursor")));
  relay(context, data, printItemsPage);
}

// Create and edit share this path and the /tool/items endpoint; the HTTP method alone tells the
// service which one is meant. `verb` is the word for the printed result, while the wording of the
// preview is derived from the method. The printer captures `verb` as a view, so the text behind it
// must live until relay returns; both callers pass string literals.
void itemWrite(Context& context, std::string_view method, std::string_view verb) {
  net::Client client = deployClient(context);
  // Built before the preview so that the preview can name the id from the very body that would be
  // sent: --itemdef 42 with POST reads "create the item definition 42".
  Json body = itemWriteBody(context.options());
  std::string action = method == "POST" ? "create" : "update";
  if (previewed(context, client,
                action + " the item definition " + valueText(member(body, "itemdef_id"))))
    return;
  Json data = client.sendJSON(method, "/tool/items", &body);
  relay(context, data,
        [verb](std::ostream& out, const Json& d) { printItemWritten(out, verb, d); });
}

void runItemsCreate(Context& context) {
  itemWrite(context, "POST", "Created");
}
void runItemsEdit(Context& context) {
  itemWrite(context, "PUT", "Updated");
}

// The service judges the image; here only that there is a file to send. A
// directory would open but fail mid-request, which would read as a network
// failure, so it is refused as well.
void checkIconFile(const std::string& path) {
  // Declared outside the try block because the directory test below still needs it.
  FileInfo info;
  try {
    // An Error raised here, as for a path that does not exist, becomes a usage error with the path
    // in front, so the user sees a bad argument rather than a failed command.
    info = fileInfo(path);
  } catch (const Error& error) {
    throw usageError(fmt::format("read {}: {}", path, error.text()));
  }
  if (info.directory) throw usageError(fmt::format("read {}: is a directory", path));
}

// The file is checked before previewed, so a rehearsal also fails on a bad path. The handler
// itself never reads the image: it passes on the path and leaves the contents to the multipart
// request.
void runItemsIcon(Context& context) {
  net::Client client = deployClient(context);
  int64_t itemdef = context.options().int64("itemdef");
  std::string path = context.options().text("file");
  checkIconFile(path);
  if (previewed(context, client,
                fmt::format("upload {} as the icon of item definition {}", path, itemdef)))
    return;
  // A form carries text, so the id travels as decimal digits, unlike the JSON bodies, where it is
  // a number. This call takes a full URL from buildURL, where the JSON calls take just the path.
  Json data = client.postMultipart(client.buildURL("/tool/items/icon"),
                                   {{.name = "itemdef_id", .value = std::to_string(itemdef)}},
                                   {{.field = "file", .path = path}});
  relay(context, data, printItemIcon);
}

// Sends the mode and nothing else. There is no previewed call here, and itemsCommand accordingly
// gives this command no dry-run flag.
void runItemsSchema(Context& context) {
  net::Client client = deployClient(context);
  Json data = client.postJSON("/tool/items/schema", {{"mode", context.options().text("mode")}});
  relay(context, data, printItemSchema);
}

// One request covers all recipients, and the quantity counts per recipient: --quantity 3 with two
// --to flags asks for six items in total, and the preview says "give 3 ... to 2 recipient(s)". The
// request id is whatever the user passed with --request; none is made up here.
void runItemsGive(Context& context) {
  net::Client client = deployClient(context);
  const cli::OptionValues& options = context.options();
  std::vector<std::string> recipients = options.list("to");
  if (recipients.empty()) throw usageError("name at least one --to handle or email");
  // The members stand in alphabetical order, because objects are written as stored and nothing
  // sorts this one afterwards. A new member belongs at its sorted place.
  Json body = {{"itemdef_id", options.int64("itemdef")},
               {"quantity", options.integer("quantity")},
               {"recipients", recipients},
               {"request_id", options.text("request")}};
  if (previewed(
          context, client,
          fmt::format("give {} of item definition {} to {} recipient(s)",
                      options.integer("quantity"), options.int64("itemdef"), recipients.size())))
    return;
  relay(context, client.postJSON("/tool/items/give", body), printItemGift);
}

// All four members go out on each run, whether given or not, in contrast to itemWriteBody.
// Changing a set with --uid but without --pieces therefore sends an empty list of pieces.
void runItemsSet(Context& context) {
  net::Client client = deployClient(context);
  const cli::OptionValues& options = context.options();
  // jsonRaw turns the option text into a JSON value: --pieces [101,102] is sent as an array of two
  // numbers, while the broken text [101, is sent as a string. The members are again in
  // alphabetical order.
  Json body = {{"bonus", jsonRaw(options.text("bonus"))},
               {"name", options.text("name")},
               {"pieces", jsonRaw(options.text("pieces"))},
               {"uid", options.text("uid")}};
  if (previewed(context, client, "store the item set " + quoted(options.text("name")))) return;
  relay(context, client.postJSON("/tool/items/sets", body), printItemSet);
}

cli::Command listCommand() {
  return {.use = "list",
          .shortHelp = "List item definitions with minted and in-the-wild counts",
          .options = {kCursorOption},
          .run = handler(runItemsList)};
}

// Text defaults are sent even when the user leaves the flag out, since itemWriteBody tests them
// for being non-empty; flags and --sockets are sent only when set on the command line. So
// `--itemdef 7 --name Ore` sends base_stats {}, itemdef_id 7, name "Ore", platform_type "material"
// and steam_type "item", and no other member.
cli::Command createCommand() {
  return {
      .use = "create",
      .shortHelp = "Create an item definition",
      .options =
          {
              itemdefOption(true),
              {.name = "name", .help = "Item name", .required = true},
              {.name = "platform-type",
               .help = "melee, ranged, armor, jewelry, shield, consumable, material, blueprint, "
                       "food, or drink",
               .defaultValue = "material"},
              {.name = "steam-type",
               .help = "item, bundle, generator, or playtimegenerator",
               .defaultValue = "item"},
              {.name = "stats", .help = "Base stats as JSON", .defaultValue = "{}"},
              {.name = "stackable",
               .type = OptionType::Bool,
               .help = "Group plain copies for display",
               .defaultValue = "false"},
              {.name = "unique",
               .type = OptionType::Bool,
               .help = "This item can be minted once, ever",
               .defaultValue = "false"},
              {.name = "socketable",
               .type = OptionType::Bool,
               .help = "Other items can be attached",
               .defaultValue = "false"},
              {.name = "sockets",
               .type = OptionType::Int,
               .help = "How many sockets",
               .defaultValue = "0"},
              {.name = "accepts",
               .help = "JSON list of platform types this item accepts",
               .defaultValue = "[]"},
              {.name = "tradable",
               .type = OptionType::Bool,
               .help = "Players can list this item",
               .defaultValue = "false"},
          },
      .run = handler(runItemsCreate)};
}

// The text options have no default on purpose of the body: an omitted one reads as empty and
// itemWriteBody leaves it out. A default added here would go out with every edit and overwrite the
// stored value.
cli::Command editCommand() {
  return {.use = "edit",
          .shortHelp = "Change an item definition. Unique stays as it was set",
          .options = {itemdefOption(false),
                      {.name = "name", .help = "Item name"},
                      {.name = "platform-type", .help = "Platform type"},
                      {.name = "stats", .help = "Base stats as JSON"}},
          .run = handler(runItemsEdit)};
}

cli::Command iconCommand() {
  return {.use = "icon",
          .shortHelp = "Upload a square item icon to the CDN",
          .options = {itemdefOption(true),
                      {.name = "file", .help = "Square PNG, JPEG, GIF, or WebP", .required = true}},
          .run = handler(runItemsIcon)};
}

cli::Command schemaCommand() {
  return {.use = "schema",
          .shortHelp = "sync pulls then pushes, overwrite pushes, addon adds new defs",
          .options = {{.name = "mode",
                       .help = "sync, overwrite, or addon",
                       .defaultValue = "sync",
                       .choices = {"sync", "overwrite", "addon"}}},
          .run = handler(runItemsSchema)};
}

// --to is not marked required; runItemsGive refuses an empty list itself, with a message that
// names the flag.
cli::Command giveCommand() {
  return {.use = "give",
          .shortHelp = "Give one item and quantity to one or more handles or emails",
          .options = {itemdefOption(true),
                      {.name = "quantity",
                       .type = OptionType::Int,
                       .help = "How many to give each recipient",
                       .defaultValue = "1"},
                      {.name = "request", .help = "Request id", .required = true},
                      {.name = "to",
                       .type = OptionType::TextList,
                       .help = "Handle or email, repeat for a list"}},
          .run = handler(runItemsGive)};
}

// The defaults are JSON text, not values: they pass through jsonRaw and arrive as an empty array
// and an empty object.
cli::Command setCommand() {
  return {.use = "set",
          .shortHelp = "Store a named set and its bonus. The game applies the bonus",
          .options = {{.name = "name", .help = "Set name", .required = true},
                      {.name = "uid", .help = "Set uid when changing an existing set"},
                      {.name = "pieces", .help = "JSON list of itemdef ids", .defaultValue = "[]"},
                      {.name = "bonus",
                       .help = "JSON bonus, stored and not applied",
                       .defaultValue = "{}"}},
          .run = handler(runItemsSet)};
}

}  // namespace

// The dry-run flag and the previewed call in a handler belong together. A command given the flag
// without the call would send its request during a rehearsal.
cli::Command itemsCommand() {
  cli::Command items{
      .use = "items",
      .shortHelp = "Create and edit item definitions, icons, Steam schema, and gifts"};
  items.add(listCommand());
  // The writes that a pipeline may want to rehearse.
  for (cli::Command (*make)() : {createCommand, editCommand, iconCommand})
    addDryRunFlag(items.add(make()));
  items.add(schemaCommand());
  for (cli::Command (*make)() : {giveCommand, setCommand}) addDryRunFlag(items.add(make()));
  return items;
}

}  // namespace gantrix
