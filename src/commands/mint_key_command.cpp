/*
 * Builds the `mint-key` group and runs its list, create, rename and revoke subcommands against
 * /tool/mint-keys. Handlers open a client with the deploy key, send one request and relay the
 * reply to a printer. Rename and revoke address a single key through mintKeyPath, which they call
 * before the preview so that an empty id fails in a rehearsal too.
 */
#include "commands/mint_key_command.h"

#include <string>

#include "core/error.h"
#include "game/list_page.h"
#include "game/mint_key_output.h"
#include "game/relay.h"
#include "run/credentials.h"
#include "run/dry_run.h"
#include "text/form.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

// Fetches one page; the user continues by passing the reply's next value as --cursor.
void runMintKeyList(Context& context) {
  net::Client client = deployClient(context);
  Json data = client.getJSON(pagePath("/tool/mint-keys", context.options().text("cursor")));
  relay(context, data, printMintKeysPage);
}

// The preview returns before the request, so a rehearsal makes no key and has no secret to print.
void runMintKeyCreate(Context& context) {
  net::Client client = deployClient(context);
  std::string name = context.options().text("name");
  if (previewed(context, client, "create the mint key " + quoted(name))) return;
  Json data = client.postJSON("/tool/mint-keys", {{"name", name}});
  relay(context, data, printMintKeyCreated);
}

void runMintKeyRename(Context& context) {
  net::Client client = deployClient(context);
  Json body = {{"name", context.options().text("name")}};
  // Worked out ahead of the preview: the call also validates the id, and a rehearsal should not
  // announce a rename that cannot be addressed.
  std::string path = mintKeyPath(context.options().text("id"));
  if (previewed(context, client,
                "rename the mint key " + context.options().text("id") + " to " +
                    quoted(context.options().text("name"))))
    return;
  Json data = client.sendJSON("PUT", path, &body);
  relay(context, data, printMintKeyRenamed);
}

void runMintKeyRevoke(Context& context) {
  net::Client client = deployClient(context);
  std::string path = mintKeyPath(context.options().text("id"));
  if (previewed(context, client, "revoke the mint key " + context.options().text("id"))) return;
  Json data = client.Delete(path);
  relay(context, data, printMintKeyRevoked);
}

// Shared by rename and revoke. Being required only means the flag must be present; --id "" still
// gets through to mintKeyPath, which refuses it.
cli::Option idOption() {
  return {.name = "id", .help = "Mint key uid", .required = true};
}

}  // namespace

std::string mintKeyPath(std::string_view id) {
  // An empty id would address the collection itself.
  if (id.empty()) throw usageError("--id must not be empty");
  // Escaping keeps the id within its segment: "a/b?c" becomes "a%2Fb%3Fc", with no extra path
  // level and no query.
  return "/tool/mint-keys/" + pathEscape(id);
}

// List only reads and gets no dry-run flag; the other three call previewed and do.
cli::Command mintKeyCommand() {
  cli::Command group{
      .use = "mint-key",
      .shortHelp = "Named 128-character keys that mint, set stats, and socket items"};
  group.add({.use = "list",
             .shortHelp = "List mint key names and prefixes",
             .options = {{.name = "cursor", .help = "Page cursor from the previous next field"}},
             .run = handler(runMintKeyList)});
  addDryRunFlag(group.add(
      {.use = "create",
       .shortHelp = "Create a mint key. The secret is printed once",
       .options = {{.name = "name", .help = "Name shown next to the prefix", .required = true}},
       .run = handler(runMintKeyCreate)}));
  addDryRunFlag(
      group.add({.use = "rename",
                 .shortHelp = "Rename a mint key",
                 .options = {idOption(), {.name = "name", .help = "New name", .required = true}},
                 .run = handler(runMintKeyRename)}));
  addDryRunFlag(group.add({.use = "revoke",
                           .shortHelp = "Revoke a mint key",
                           .options = {idOption()},
                           .run = handler(runMintKeyRevoke)}));
  return group;
}

}  // namespace gantrix
