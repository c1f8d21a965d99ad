// The `items` commands against the emulator: the exact bodies they send,
// paging with cursors, icons, gifts and sets, and what people and CI read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/decodable_images.h"
#include "e2e/support/harness.h"
#include "text/json.h"

namespace gantrix::e2e {
namespace {

// An icon's pixels are decoded by the store, so the image is whole.
std::string pngOf(uint32_t width, uint32_t height) {
  return fixtures::decodablePNG(width, height);
}

// Commands run inside dir, so tests can name files by relative path, and against store, which
// records each request for later inspection.
struct ItemsTest : testing::Test {
  Devstore store;
  TempDir dir;

  RunResult run(std::vector<std::string> args) {
    return runGantrix(args, {.env = store.env(), .cwd = dir.path()});
  }
  // Gives the newest recorded request, or a null value when there is none.
  Json lastRequest() {
    Json requests = store.requests();
    return requests.empty() ? Json() : requests.back();
  }
  // Needs at least one recorded request. Call it before the next run, since that run's request
  // takes its place. "(none)" stands for a request whose body was not recorded as text.
  std::string lastBody() { return lastRequest()["body"].value("text", "(none)"); }
  // A failed ASSERT leaves only this helper, not the calling test, which goes on without the item.
  void create(const std::string& itemdef, const std::string& name) {
    RunResult result = run({"items", "create", "--itemdef", itemdef, "--name", name});
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
};

TEST_F(ItemsTest, CreateSendsTheDefaultsAndOnlyWhatWasSet) {
  struct Case {
    std::vector<std::string> options;
    std::string body;
  };
  const std::string defaults = R"("platform_type":"material","steam_type":"item")";
  // Options left out are not sent, but an explicit false or 0 is, so the service can tell "unset"
  // from "off". The literal "[]" for --accepts counts as unset, whereas "[ ]" is sent as an empty
  // array. Body keys are in name order, which is why the position of the defaults within the text
  // varies.
  const Case cases[] = {
      {{}, R"({"base_stats":{},"itemdef_id":1,"name":"Sword",)" + defaults + "}"},
      {{"--accepts", "[]"}, R"({"base_stats":{},"itemdef_id":2,"name":"Sword",)" + defaults + "}"},
      {{"--accepts", "[ ]"},
       R"({"base_stats":{},"itemdef_id":3,"name":"Sword","platform_type":"material",)"
       R"("socket_accepts":[],"steam_type":"item"})"},
      {{"--stackable=false", "--sockets", "0", "--tradable", "--accepts", R"(["melee"])"},
       R"({"base_stats":{},"itemdef_id":4,"name":"Sword","platform_type":"material",)"
       R"("socket_accepts":["melee"],"socket_count":0,"stackable":false,"steam_type":"item",)"
       R"("tradable":true})"},
      {{"--unique", "--socketable", "--platform-type", "melee", "--steam-type", "bundle", "--stats",
        R"({"steam_id": 76561198000000001, "atk": 5})"},
       R"({"base_stats":{"atk":5,"steam_id":76561198000000001},"itemdef_id":5,"name":"Sword",)"
       R"("platform_type":"melee","socketable":true,"steam_type":"bundle","unique":true})"},
  };
  int itemdef = 0;
  for (const Case& c : cases) {
    // The id rises before use, so the cases get 1 to 5 in table order, and each expected body
    // holds its own number. Inserting or moving a case means renumbering those after it.
    std::vector<std::string> args = {"items",  "create", "--itemdef", std::to_string(++itemdef),
                                     "--name", "Sword"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult result = run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(lastBody(), c.body);
  }
}

TEST_F(ItemsTest, StatsThatAreNotJsonGoAsTextAndTheServiceDecides) {
  RunResult result =
      run({"items", "create", "--itemdef", "7", "--name", "Axe", "--stats", "atk: 5"});
  // The text travels as a JSON string instead of being refused locally, so the request is recorded
  // even though the command fails.
  EXPECT_EQ(lastBody(), R"({"base_stats":"atk: 5","itemdef_id":7,"name":"Axe",)"
                        R"("platform_type":"material","steam_type":"item"})");
  // Exit code 2 marks a refusal by the service; errors found before a request is sent, as in the
  // give and icon tests, exit with 1.
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "Error: API error [4000]: base_stats must be a JSON object\n");
}

TEST_F(ItemsTest, CreatedAndEditedRecordsShowTheirKeyFields) {
  // This id is above 2^53; as a double it would become 76561198000000000, so a wrong last digit
  // reveals a lossy conversion.
  RunResult created = run({"items", "create", "--itemdef", "76561198000000001", "--name",
                           "Iron Sword", "--platform-type", "melee"});
  EXPECT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(created.out, "Created item definition 76561198000000001: Iron Sword (melee)\n");

  RunResult edited =
      run({"items", "edit", "--itemdef", "76561198000000001", "--name", "Old Sword", "--json"});
  // An edit sends just the id and the changed field. The platform type checked below was set at
  // creation, so it shows that unsent fields survive.
  EXPECT_EQ(lastBody(), R"({"itemdef_id":76561198000000001,"name":"Old Sword"})");
  EXPECT_EQ(edited.exitCode, 0) << edited.err;
  Json item = parseJSON(edited.out);
  // Compared as written text, so that the check itself does not pass through a floating-point
  // number.
  EXPECT_EQ(writeJSON(item["itemdef_id"]), "76561198000000001");
  EXPECT_EQ(item["name"], "Old Sword");
  EXPECT_EQ(item["platform_type"], "melee");

  RunResult noID = run({"items", "edit", "--stats", "{}"});
  // A missing --itemdef is sent as 0 and left to the service to refuse. The empty stats object was
  // given explicitly, so it is sent.
  EXPECT_EQ(lastBody(), R"({"base_stats":{},"itemdef_id":0})");
  EXPECT_EQ(noID.exitCode, 2);
  EXPECT_EQ(noID.err, "Error: API error [4000]: itemdef_id must be a positive integer\n");
}

TEST_F(ItemsTest, ListPagesWithACursorThatHoldsASpace) {
  // With a page size of two, the three items need two pages, which makes the first answer carry a
  // cursor.
  store.seed({{"page_size", 2}, {"items", Json::parse(R"([
                {"itemdef_id": 1001, "name": "Iron Sword", "platform_type": "melee",
                 "minted": 3, "in_the_wild": 2},
                {"itemdef_id": 1002, "name": "Épée", "platform_type": "melee", "minted": 0},
                {"itemdef_id": 76561198000000001, "name": "Apple", "platform_type": "food",
                 "minted": 1000000, "in_the_wild": 12}])")}});
  RunResult first = run({"items", "list"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  // Columns are padded by character, not by byte: "Épée" is four characters but six bytes in
  // UTF-8, and still lines up with "Iron Sword". An absent count prints as <nil>. The cursor is
  // quoted so that the printed command can be pasted into a shell despite the space.
  EXPECT_EQ(first.out,
            "ITEMDEF  NAME        TYPE   MINTED  IN THE WILD\n"
            "1001     Iron Sword  melee  3       2\n"
            "1002     Épée        melee  0       <nil>\n"
            "Next page: gantrix items list --cursor \"after 1002\"\n");
  EXPECT_EQ(lastRequest()["query"], "");

  RunResult second = run({"items", "list", "--cursor", "after 1002", "--json"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  // The space in the cursor is form-encoded as a plus sign in the query.
  EXPECT_EQ(lastRequest()["query"], "cursor=after+1002");
  // On the last page there is no cursor member at all, which is how a script knows to stop.
  EXPECT_EQ(second.out,
            "{\n  \"items\": [\n    {\n      \"in_the_wild\": 12,\n"
            "      \"itemdef_id\": 76561198000000001,\n      \"minted\": 1000000,\n"
            "      \"name\": \"Apple\",\n      \"platform_type\": \"food\"\n    }\n  ]\n}\n");

  // A null list is treated like an empty one.
  store.seed({{"items", nullptr}});
  RunResult empty = run({"items", "list"});
  EXPECT_EQ(empty.out, "No item definitions\n");
}

TEST_F(ItemsTest, GiveNeedsARecipientAndSendsEachAsTyped) {
  create("1001", "Potion");
  // Drops the request made by create, so that the emptiness check below speaks for give alone.
  store.clearRequests();
  RunResult none = run({"items", "give", "--itemdef", "1001", "--request", "r1"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err, "Error: name at least one --to handle or email\n");
  EXPECT_TRUE(store.requests().empty());

  // The credentials come first.
  RunResult keyless = runGantrix({"items", "give", "--itemdef", "1001", "--request", "r1"},
                                 {.env = {{"KORVANE_API_URL", store.url()}}});
  EXPECT_EQ(keyless.exitCode, 1);
  // This call lacks a recipient as well, yet the error names the token, which fixes the order of
  // the two checks.
  EXPECT_EQ(keyless.err,
            "Error: the deploy key access token is missing: set KORVANE_ACCESS_TOKEN (or "
            "--access)\n");

  RunResult given =
      run({"items", "give", "--itemdef", "1001", "--request", "r1", "--to", "a", "--to", "b,c"});
  EXPECT_EQ(given.exitCode, 0) << given.err;
  // Each --to adds one recipient and commas are not split, so "b,c" stays a single entry. The
  // quantity was not given and defaults to 1.
  EXPECT_EQ(lastBody(), R"({"itemdef_id":1001,"quantity":1,"recipients":["a","b,c"],)"
                        R"("request_id":"r1"})");
  EXPECT_EQ(given.out, "Gave 1 of item definition 1001 to [a b,c] (request r1)\n");
}

TEST_F(ItemsTest, IconsAreSentAsTheFileAfterTheItemdefField) {
  create("1001", "Shield");
  dir.write("icon.png", pngOf(64, 64));
  RunResult result = run({"items", "icon", "--itemdef", "1001", "--file", "icon.png"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Uploaded the icon of item definition 1001: " + store.origin() +
                            "/cdn/items/1001.png\n");
  Json parts = lastRequest()["body"]["parts"];
  // An ASSERT, because the lines below index both parts.
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0]["name"], "itemdef_id");
  EXPECT_EQ(parts[0]["value"], "1001");
  EXPECT_EQ(parts[1]["headers"][0],
            "Content-Disposition: form-data; name=\"file\"; filename=\"icon.png\"");
  // Generates the image a second time, which relies on equal dimensions giving equal sizes.
  EXPECT_EQ(parts[1]["size"], pngOf(64, 64).size());

  // The shape is not checked locally: the file is uploaded and the service refuses it, hence exit
  // code 2.
  dir.write("wide.png", pngOf(64, 32));
  RunResult wide = run({"items", "icon", "--itemdef", "1001", "--file", "wide.png"});
  EXPECT_EQ(wide.exitCode, 2);
  EXPECT_EQ(wide.err, "Error: API error [4000]: the icon must be square; it is 64x32\n");

  // Refused before any request: a directory would fail mid-upload and read
  // as a network failure.
  store.clearRequests();
  std::filesystem::create_directory(dir.path() / "icons");
  for (auto [file, err] :
       {std::pair{"nope.png", "Error: read nope.png: No such file or directory\n"},
        {"icons", "Error: read icons: is a directory\n"}}) {
    RunResult refused = run({"items", "icon", "--itemdef", "1001", "--file", file});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, err);
  }
  EXPECT_TRUE(store.requests().empty());
}

TEST_F(ItemsTest, SetsAndSchema) {
  create("1001", "Helm");
  RunResult set = run({"items", "set", "--name", "Knight", "--pieces", "[1001]", "--bonus",
                       R"({"def": 5})", "--json"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  // Without --uid an empty one is sent, and the service's answer carries the uid used for the
  // rename below.
  EXPECT_EQ(lastBody(), R"({"bonus":{"def":5},"name":"Knight","pieces":[1001],"uid":""})");
  std::string uid = parseJSON(set.out)["uid"].get<std::string>();

  RunResult renamed = run({"items", "set", "--uid", uid, "--name", "Paladin"});
  EXPECT_EQ(renamed.exitCode, 0) << renamed.err;
  // Unlike an item edit, this sends the full record: options left out go as an empty bonus and an
  // empty list of pieces, not as absent fields.
  EXPECT_EQ(lastBody(), R"({"bonus":{},"name":"Paladin","pieces":[],"uid":")" + uid + "\"}");
  EXPECT_EQ(renamed.out, "Stored set " + uid + ": Paladin\n");

  RunResult schema = run({"items", "schema", "--mode", "addon"});
  EXPECT_EQ(lastBody(), R"({"mode":"addon"})");
  EXPECT_EQ(schema.out, "Steam schema addon: pulled 0, pushed 1\n");
  // An unknown mode is passed on as typed; the list of valid ones in the error comes from the
  // service.
  RunResult bad = run({"items", "schema", "--mode", "merge"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err, "Error: API error [4000]: mode must be sync, overwrite, or addon\n");
}

}  // namespace
}  // namespace gantrix::e2e
