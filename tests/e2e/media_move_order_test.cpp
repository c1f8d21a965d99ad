// media move and media order against the emulator: the order computed or
// checked locally, the one PUT that carries it, and the order of refusals.
#include <gmock/gmock.h>

#include "e2e/media_test_support.h"
#include "net/client.h"

namespace gantrix::e2e {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using MediaMoveOrderTest = MediaTest;

std::vector<std::string> uidsOf(const MediaState& state) {
  return state.uids();
}

// The order a PUT carried, or the method and path of a request that was
// not one.
std::vector<std::string> sent(const std::vector<Json>& requests) {
  // A PUT line also carries its JSON body, so one comparison covers both which requests were made
  // and the order they asked for.
  std::vector<std::string> lines;
  for (const Json& request : requests) {
    std::string line =
        request["method"].get<std::string>() + " " + request["path"].get<std::string>();
    if (request["method"] == "PUT") line += " " + writeJSON(request["body"]["json"]);
    lines.push_back(line);
  }
  return lines;
}

TEST_F(MediaMoveOrderTest, MoveSendsTheWholeNewOrder) {
  seedMedia(4);
  // The target is an index in the finished list. Taking 1 out of 0 1 2 3 leaves 0 2 3, and putting
  // it back at index 3 gives 0 2 3 1.
  RunResult result = run({"media", "move", seededUID(1), "--to", "3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  Json order = {seededUID(0), seededUID(2), seededUID(3), seededUID(1)};
  // The current order has to be fetched first, because the PUT names every uid and the command
  // line gives only one.
  EXPECT_THAT(sent(requests()),
              ElementsAre("GET /api/v1/tool/media",
                          "PUT /api/v1/tool/media/order " + writeJSON(Json{{"order", order}})));
  EXPECT_THAT(uidsOf(stored()),
              ElementsAre(seededUID(0), seededUID(2), seededUID(3), seededUID(1)));
  EXPECT_EQ(stored().gallery[3].position, 3);
  EXPECT_EQ(result.out, listing());
}

TEST_F(MediaMoveOrderTest, MoveRefusals) {
  struct Case {
    std::vector<std::string> args;
    int gallery;
    std::string err;
    std::vector<std::string> requests;
  };
  const std::string get = "GET /api/v1/tool/media";
  // With four images the last index is 3, so 4 and -1 are out of range, which is known only after
  // the GET. In the empty gallery no index would fit, yet the message is about the uid: membership
  // is checked before the range. A malformed uid and a missing --to are refused with no request at
  // all.
  const Case cases[] = {
      {{seededUID(3), "--to", "4"}, 4, "Error: --to must be 0-3\n", {get}},
      {{seededUID(0), "--to", "-1"}, 4, "Error: --to must be 0-3\n", {get}},
      {{seededUID(0), "--to", "0"},
       0,
       "Error: " + seededUID(0) + " is not in the gallery (see gantrix media list)\n",
       {get}},
      {{"hero", "--to", "0"}, 4, "Error: give a gallery image uid (see gantrix media list)\n", {}},
      {{seededUID(0)}, 4, "Error: required flag(s) \"to\" not set\n", {}},
  };
  for (const Case& c : cases) {
    // Seeds for each case and clears the log with it, so each list of requests belongs to one run.
    seedMedia(c.gallery);
    std::vector<std::string> args = {"media", "move"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult result = run(args);
    EXPECT_EQ(result.exitCode, 1) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(sent(requests()), c.requests) << c.err;
  }
}

TEST_F(MediaMoveOrderTest, MoveToItsOwnIndexIsSentAllTheSame) {
  seedMedia(4);
  RunResult result = run({"--json", "media", "move", seededUID(3), "--to", "3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Two requests, the GET and the PUT: index 3 is already the image's place, and there is no
  // shortcut for an unchanged order.
  EXPECT_EQ(requests().size(), 2u);
  EXPECT_EQ(parseJSON(result.out)["action"], "move");
}

TEST_F(MediaMoveOrderTest, OrderSendsTheLoweredUidsInTheGivenOrder) {
  seedMedia(3);
  // Adds spaces around the uid; the loop below raises its letters. The body expected further down
  // holds the plain lowercase form.
  std::string shouted = " " + seededUID(2) + " ";
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  RunResult result = run({"media", "order", shouted, seededUID(0), seededUID(1)});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  Json order = {seededUID(2), seededUID(0), seededUID(1)};
  EXPECT_THAT(sent(requests()),
              ElementsAre("GET /api/v1/tool/media",
                          "PUT /api/v1/tool/media/order " + writeJSON(Json{{"order", order}})));
  EXPECT_THAT(uidsOf(stored()), ElementsAre(seededUID(2), seededUID(0), seededUID(1)));
  EXPECT_EQ(result.out, listing());
}

TEST_F(MediaMoveOrderTest, OrderRefusalsComeInListOrder) {
  seedMedia(4);
  const std::string a = seededUID(0), b = seededUID(1), c = seededUID(2), d = seededUID(3);
  const std::string stranger = seededUID(9);
  // These rows fix the order of the checks: form, then count, then the uids from left to right.
  // "B" is malformed too, but uid-3 comes first. Both rows with a stranger and a doubled b report
  // whichever is met first, so duplicates and strangers are looked for in a single pass.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      // The form of every argument is checked first, before the credentials.
      {{a, "uid-3", "B"}, "Error: uid-3 is not an image uid\n"},
      {{a, b, c}, "Error: give all 4 gallery image uids; got 3\n"},
      {{a, a, c, d}, "Error: " + a + " is listed twice\n"},
      {{stranger, b, b, d}, "Error: " + stranger + " is not in the gallery\n"},
      {{b, b, stranger, d}, "Error: " + b + " is listed twice\n"},
      {{}, "Error: requires at least 1 arg(s), only received 0\n"},
  };
  for (const auto& [uids, want] : cases) {
    std::vector<std::string> args = {"media", "order"};
    args.insert(args.end(), uids.begin(), uids.end());
    RunResult result = run(args);
    EXPECT_EQ(result.exitCode, 1) << want;
    EXPECT_EQ(result.err, want);
  }
  // The log gathers the requests of all the cases. Some of them needed the current gallery, but
  // none got as far as a PUT.
  for (const Json& request : requests()) EXPECT_EQ(request["method"], "GET");
  EXPECT_THAT(uidsOf(stored()), ElementsAre(a, b, c, d));
}

TEST_F(MediaMoveOrderTest, OrderChecksItsUidsBeforeTheCredentials) {
  Environment env = store.env();
  env.erase("KORVANE_SECRET_KEY");
  // The first uid is valid and the second is not, so every argument is checked before the missing
  // secret key is noticed.
  RunResult result = runGantrix({"media", "order", seededUID(0), "nope"}, {.env = env});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Error: nope is not an image uid\n");
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(MediaMoveOrderTest, TheStoreRefusesAnIncompleteOrder) {
  seedMedia(3);
  // Talks to the store directly, since the command's own checks would stop these bodies before
  // they were sent.
  net::Client client(store.url(), store.accessToken(), store.secretKey());
  // The second and third bodies have the right length of three, so counting alone would not catch
  // the repeated or unknown uid. The last two have no usable list: one gives a string, the other
  // lacks the order key.
  const Json orders[] = {
      Json{{"order", {seededUID(0), seededUID(1)}}},
      Json{{"order", {seededUID(0), seededUID(0), seededUID(1)}}},
      Json{{"order", {seededUID(0), seededUID(1), seededUID(9)}}},
      Json{{"order", "all"}},
      Json{{"sequence", Json::array()}},
  };
  for (const Json& body : orders) {
    try {
      client.putJSON("/tool/media/order", body);
      ADD_FAILURE() << writeJSON(body) << " accepted";
    } catch (const Error& error) {
      // Must hold before service() is read below; a failure to connect, for example, would not
      // carry a service code.
      ASSERT_TRUE(error.isService()) << error.text();
      EXPECT_EQ(error.service().code, 4154) << writeJSON(body);
      EXPECT_EQ(error.service().status, 400);
    }
  }
  // The order is still the seeded one, so no refused body was applied even in part.
  EXPECT_THAT(uidsOf(stored()), ElementsAre(seededUID(0), seededUID(1), seededUID(2)));
}

}  // namespace
}  // namespace gantrix::e2e
