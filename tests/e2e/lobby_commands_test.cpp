// The `lobby` commands against the emulator: the pack's exact bytes and
// checksum, which directories are refused, the temporary archive that never
// stays behind, and the settings and status lines.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/support/harness.h"
#include "text/json.h"

namespace gantrix::e2e {
namespace {

using testing::MatchesRegex;

// Takes two hex digits per byte, so "504b" gives the bytes 0x50 and 0x4b. A trailing odd digit is
// dropped by the loop's bound, and a pair that doesn't start with a hex digit makes std::stoi
// throw.
std::string fromHex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

// a.lua holding "hello": local header and contents (40 bytes), central
// directory (51 bytes at offset 40), end record (22 bytes).
const std::string kHelloPack = fromHex(
    "504b03041400000000000000000086a61036050000000500000005000000612e6c756168656c6c6f"
    "504b010214001400000000000000000086a610360500000005000000050000000000000000000000"
    "000000000000612e6c7561"
    "504b0506000000000100010033000000280000000000");

// Each test gets its own emulator and directories. Packs are written under dir and TMPDIR points
// at tmp, so tmpIsEmpty() sees only what the program leaves behind, never the test's own scripts.
struct LobbyTest : testing::Test {
  Devstore store;
  TempDir dir;
  TempDir tmp;  // the program's TMPDIR: the pack's temporary archive goes here

  RunResult run(std::vector<std::string> args) {
    Environment env = store.env();
    env["TMPDIR"] = tmp.path().string();
    return runGantrix(args, {.env = env, .cwd = dir.path()});
  }
  // With no request logged this is a null value, so a check on a member fails as an ordinary
  // mismatch instead of calling back() on an empty array.
  Json lastRequest() {
    Json requests = store.requests();
    return requests.empty() ? Json() : requests.back();
  }
  bool tmpIsEmpty() const { return std::filesystem::is_empty(tmp.path()); }
  // Sets the raw body for a path under /api/v1/tool/, which lets a test leave members out or give
  // them odd types. It names no method, so "lobby" serves for both `lobby set` and `lobby list`.
  void reply(const char* path, const std::string& body) {
    store.addFault({{"path", std::string("/api/v1/tool/") + path},
                    {"content_type", "application/json"},
                    {"body", body}});
  }
};

TEST_F(LobbyTest, OneScriptMakesThe113ByteArchive) {
  // 40 + 51 + 22 = 113. A slip in the hex text stops the test here, before a wrong checksum is
  // expected of the program.
  ASSERT_EQ(kHelloPack.size(), 113u);
  dir.write("pack/a.lua", "hello");
  RunResult result = run({"lobby", "publish", "--dir", "pack"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The checksum covers the whole archive, not the script, so a change to any header byte fails
  // the test even though the archive itself is never compared.
  const std::string checksum = sha256Of(kHelloPack);
  EXPECT_EQ(result.out, "Published lobby pack " + checksum + "\n");
  EXPECT_EQ(result.err, "");

  Json request = lastRequest();
  EXPECT_EQ(request["method"], "POST");
  EXPECT_EQ(request["path"], "/api/v1/tool/lobby/publish");
  Json parts = request["body"]["parts"];
  // The parts are read by index below, so their count is asserted first and their order is part of
  // what is tested.
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0]["name"], "checksum");
  EXPECT_EQ(parts[0]["value"], checksum);
  EXPECT_EQ(parts[1]["name"], "lobby_type");
  // Without --type the part is still sent, with an empty value.
  EXPECT_EQ(parts[1]["value"], "");
  EXPECT_EQ(parts[2]["name"], "file");
  EXPECT_THAT(parts[2]["filename"].get<std::string>(), MatchesRegex("lobby-[0-9]+\\.zip"));
  EXPECT_EQ(parts[2]["size"], 113);
  // The hash of the file part must equal the checksum declared in the first part.
  EXPECT_EQ(parts[2]["sha256"], checksum);
  EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(LobbyTest, ScriptsArePackedInWalkOrderAndTheSamePackGivesTheSameChecksum) {
  // b.lua is written before a.lua, so the sorted list expected below can't come from the order of
  // creation.
  dir.write("pack/b.lua", "return 2\n");
  dir.write("pack/a.lua", "return 1\n");
  dir.write("pack/sub/c.lua", "return 3\n");
  RunResult first = run({"lobby", "publish", "--dir", "pack", "--type", "arena", "--json"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  Json result = parseJSON(first.out);
  // Names are relative to the pack directory, with a forward slash for the subdirectory:
  // "sub/c.lua", not "pack/sub/c.lua".
  EXPECT_EQ(result["data"]["files"], Json({"a.lua", "b.lua", "sub/c.lua"}));
  EXPECT_EQ(result["data"]["lobby_type"], "arena");
  EXPECT_EQ(result["ok"], true);
  // Keys in sorted order: checksum, data, ok.
  EXPECT_EQ(first.out.find("\"checksum\""), 4u);
  EXPECT_LT(first.out.find("\"data\""), first.out.find("\"ok\""));

  // Only the file's time changes, by 48 hours. If the archive recorded modification times, the
  // second checksum would differ from the first.
  std::filesystem::last_write_time(
      dir.path() / "pack/a.lua",
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  RunResult second = run({"lobby", "publish", "--dir", "pack", "--type", "arena", "--json"});
  EXPECT_EQ(parseJSON(second.out)["checksum"], result["checksum"]);
  EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(LobbyTest, DirectoriesThatAreNotPacksSendNothing) {
  dir.write("pack/a.lua", "--");
  // One file that isn't Lua is enough to refuse the whole directory, although a.lua beside it is
  // fine.
  dir.write("pack/notes.txt", "todo");
  std::filesystem::create_directories(dir.path() / "empty/sub");
  struct Case {
    const char* dir;
    std::string err;
  };
  std::vector<Case> cases;
  cases.reserve(3);  // GCC 12 takes the strings moved by a regrowth for overruns
  cases.push_back(
      {"pack", "Error: lobby packs are Luau only; refused " + nativePath("pack/notes.txt") + "\n"});
  // The message repeats the argument as typed, trailing slash included. The directory holds only
  // an empty subdirectory.
  cases.push_back({"empty/", "Error: no .lua files under empty/\n"});
  // Reading a FIFO would wait for a writer that never comes. Windows has no
  // FIFOs; what Wine makes of a POSIX one is no Windows behaviour.
  if (!testingWindowsBuild()) {
    // Both names end in .lua, so the extension check has nothing to refuse and the error must come
    // from the kind of file b.lua is.
    dir.write("special/a.lua", "--");
    ASSERT_EQ(mkfifo((dir.path() / "special/b.lua").c_str(), 0600), 0);
    cases.push_back({"special", "Error: failed to pack special/b.lua: not a regular file\n"});
  }
  for (const Case& c : cases) {
    RunResult result = run({"lobby", "publish", "--dir", c.dir});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
  }
  // The log isn't cleared between cases, so this one check covers all the runs above.
  EXPECT_TRUE(store.requests().empty());
  EXPECT_TRUE(tmpIsEmpty());

  // The credentials come before any file is read.
  RunResult keyless = runGantrix({"lobby", "publish", "--dir", "pack"},
                                 {.env = {{"KORVANE_API_URL", store.url()}}, .cwd = dir.path()});
  // pack still holds notes.txt, so a run that looked at the directory first would end with the
  // refusal of that file instead.
  EXPECT_EQ(keyless.exitCode, 1);
  EXPECT_EQ(keyless.err,
            "Error: the deploy key access token is missing: set KORVANE_ACCESS_TOKEN (or "
            "--access)\n");
}

TEST_F(LobbyTest, AFailedUploadLeavesNoTemporaryFile) {
  dir.write("pack/a.lua", "hello");
  // The rule gives no message, so the error line shows the status text of 503 after the code.
  store.addFault({{"path", "/api/v1/tool/lobby/publish"}, {"status", 503}, {"code", 5030}});
  RunResult result = run({"lobby", "publish", "--dir", "pack"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "Error: API error [5030]: Service Unavailable\n");
  EXPECT_EQ(store.requests().size(), 1u) << "a publish is not retried";
  EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(LobbyTest, SetSendsOnlyGivenSettingsAndRefusesBadOnes) {
  struct Case {
    std::vector<std::string> options;
    std::string body;
    std::string out;
  };
  // The cases depend on their order: the second sends only the type, yet its line says "enabled
  // true" because the store kept that from the first. Likewise "type relay" in the first line was
  // never sent, so the line shows the store's settings and not the options.
  const Case cases[] = {
      {{"--enabled", "1", "--ice", "F"},
       R"({"enabled":true,"ice_enabled":false})",
       "lobby enabled true type relay ice false\n"},
      {{"--type", "scripted"},
       R"({"lobby_type":"scripted"})",
       "lobby enabled true type scripted ice false\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"lobby", "set"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult result = run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Compares the raw text, so an extra member, even a null one, would fail. "1" and "F" must go
    // out as true and false.
    EXPECT_EQ(lastRequest()["body"]["text"], c.body);
    EXPECT_EQ(result.out, c.out);
  }
  // Any type goes out as typed; the service judges it.
  RunResult odd = run({"lobby", "set", "--type", "Relay "});
  // The capital and the trailing space survive. Exit code 2 then shows that the service refused
  // the value; the local refusals below exit with 1.
  EXPECT_EQ(lastRequest()["body"]["text"], R"({"lobby_type":"Relay "})");
  EXPECT_EQ(odd.exitCode, 2);

  // The runs above did send requests; clearing them lets the final check speak for the refused
  // runs alone.
  store.clearRequests();
  // The first element spells out std::pair because the list's type is deduced from it; the bare
  // braces after it convert to that type. The last case pairs a good --enabled with a bad --ice:
  // the good half must not be sent by itself.
  for (auto [options, err] :
       {std::pair{std::vector<std::string>{}, "Error: pass --enabled, --type, or --ice\n"},
        {{"--enabled", "yes"}, "Error: --enabled must be true or false\n"},
        {{"--enabled", "true", "--ice", "off"}, "Error: --ice must be true or false\n"}}) {
    std::vector<std::string> args = {"lobby", "set"};
    args.insert(args.end(), options.begin(), options.end());
    RunResult result = run(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, err);
  }
  EXPECT_TRUE(store.requests().empty());
}

TEST_F(LobbyTest, StatusAndListLines) {
  RunResult before = run({"lobby", "status"});
  EXPECT_EQ(before.out, "active <nil> load disabled matches false\n");

  // The same name and contents as in kHelloPack, so the active checksum is known in advance.
  dir.write("pack/a.lua", "hello");
  ASSERT_EQ(run({"lobby", "publish", "--dir", "pack"}).exitCode, 0);
  ASSERT_EQ(run({"lobby", "set", "--enabled", "true", "--type", "scripted"}).exitCode, 0);
  RunResult after = run({"lobby", "status"});
  EXPECT_EQ(after.out, "active " + sha256Of(kHelloPack) + " load ready matches true\n");

  RunResult json = run({"lobby", "status", "--json"});
  EXPECT_EQ(parseJSON(json.out)["load_status"], "ready");

  // The body has packs before latest but the line prints latest first: map keys come out sorted,
  // whatever their order in the reply.
  reply("lobby", R"({"success": true, "data": {"packs": [{"checksum": "ab", "size": 113}],
                     "latest": "ab"}})");
  EXPECT_EQ(run({"lobby", "list"}).out, "map[latest:ab packs:[map[checksum:ab size:113]]]\n");
}

TEST_F(LobbyTest, MissingReplyMembersPrintTheirNullForm) {
  // The reply succeeds but has no data at all: each field prints as <nil> and the run still exits
  // with 0.
  reply("lobby/status", R"({"success": true})");
  RunResult status = run({"lobby", "status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  EXPECT_EQ(status.out, "active <nil> load <nil> matches <nil>\n");

  // enabled is the number 1 here and prints as 1, not true: the line shows the value as the
  // service sent it.
  reply("lobby", R"({"success": true, "data": {"enabled": 1}})");
  RunResult set = run({"lobby", "set", "--ice", "0"});
  EXPECT_EQ(set.out, "lobby enabled 1 type <nil> ice <nil>\n");

  reply("lobby", R"({"success": true})");
  EXPECT_EQ(run({"lobby", "list"}).out, "<nil>\n");
}

}  // namespace
}  // namespace gantrix::e2e
