// Where the deploy key and the service URLs come from, and which are refused.
#include <gtest/gtest.h>

#include "e2e/support/harness.h"
#include "text/json.h"

namespace gantrix::e2e {
namespace {

// Compared whole when the warning is the only text on standard error, and as a prefix when the
// missing token error follows it.
constexpr const char* kSecretWarning =
    "Warning: --secret is visible in the process list and shell history. Use KORVANE_SECRET_KEY "
    "or --secret-stdin.\n";

// GoogleTest builds a new fixture, and so a new Devstore, for each TEST_F. A case composes an
// environment, runs the real binary against the store, and then asks the store what arrived.
struct CredentialsTest : testing::Test {
  Devstore store;

  // The store's URLs, and nothing else: each case adds its own key sources.
  Environment urls() const {
    // Both services point at the one store. No key is included, so a case that leaves a source out
    // really runs without it; store.env() already carries a working key.
    return {{"KORVANE_API_URL", store.url()}, {"KORVANE_UPLOAD_URL", store.url()}};
  }
  // Gives the store's verdict on the key of the latest request, such as "ok" or "wrong", not the
  // key itself. An empty log gives "none", which also keeps back() off an empty array.
  std::string lastKey() {
    Json requests = store.requests();
    return requests.empty() ? "none" : requests.back()["key"].get<std::string>();
  }
};

TEST_F(CredentialsTest, FirstSourceWinsOptionThenAutomaticThenNamedEnvironment) {
  const std::string good = store.accessToken();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Environment env;
    // The expected verdict from lastKey(); the expected exit code is derived from it too.
    const char* key;
  };
  // Each losing source holds "wrong", so picking it would change the verdict. The last case turns
  // this round: the good token sits in the lower source and the run must still fail, which shows
  // that a refused token does not lead to a second try with the next source.
  const Case cases[] = {
      {"option over both variables",
       {"--access", good},
       {{"KORVANE_ACCESS", "wrong"}, {"KORVANE_ACCESS_TOKEN", "wrong"}},
       "ok"},
      {"automatic over named",
       {},
       {{"KORVANE_ACCESS", good}, {"KORVANE_ACCESS_TOKEN", "wrong"}},
       "ok"},
      {"named alone", {}, {{"KORVANE_ACCESS_TOKEN", good}}, "ok"},
      {"empty automatic counts as unset",
       {},
       {{"KORVANE_ACCESS", ""}, {"KORVANE_ACCESS_TOKEN", good}},
       "ok"},
      {"token trimmed", {}, {{"KORVANE_ACCESS_TOKEN", "  " + good + "\t"}}, "ok"},
      {"automatic wrong",
       {},
       {{"KORVANE_ACCESS", "wrong"}, {"KORVANE_ACCESS_TOKEN", good}},
       "wrong"},
  };
  for (const Case& c : cases) {
    Environment env = urls();
    // No case names a URL variable, so nothing here depends on which entry would win a clash.
    env.insert(c.env.begin(), c.env.end());
    // The secret is right in every case, which leaves the token as the only possible cause of a
    // "wrong" verdict.
    env["KORVANE_SECRET_KEY"] = store.secretKey();
    std::vector<std::string> args = {"info"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult result = runGantrix(args, {.env = env});
    EXPECT_EQ(lastKey(), c.key) << c.name;
    // Exit 2 means the service refused the key. A key that is incomplete on the client side exits
    // 1, as the next test shows.
    EXPECT_EQ(result.exitCode, std::string(c.key) == "ok" ? 0 : 2) << c.name << result.err;
  }
}

TEST_F(CredentialsTest, MissingKeyPartsAreRefusedBeforeAnyRequest) {
  struct Case {
    Environment env;
    std::string stdinText;
    std::vector<std::string> args;
    std::string err;
  };
  const std::string noToken =
      "Error: the deploy key access token is missing: set KORVANE_ACCESS_TOKEN (or --access)\n";
  const std::string noSecret =
      "Error: the deploy key secret is missing: set KORVANE_SECRET_KEY or pipe it with "
      "--secret-stdin\n";
  // The first case lacks both parts and gets only the token message, so the token is checked
  // first. A secret of three spaces counts as missing because it is trimmed. In the last case the
  // first line of input is blank, and "later-line" must not be taken in its place.
  const Case cases[] = {
      {{}, "", {}, noToken},
      {{{"KORVANE_SECRET_KEY", "s3cret"}}, "", {}, noToken},
      {{{"KORVANE_ACCESS_TOKEN", "tok"}}, "", {}, noSecret},
      {{{"KORVANE_ACCESS_TOKEN", "tok"}, {"KORVANE_SECRET_KEY", "   "}}, "", {}, noSecret},
      {{{"KORVANE_ACCESS_TOKEN", "tok"}}, "", {"--secret-stdin"}, noSecret},
      {{{"KORVANE_ACCESS_TOKEN", "tok"}}, "\r\nlater-line\n", {"--secret-stdin"}, noSecret},
  };
  for (const Case& c : cases) {
    Environment env = urls();
    env.insert(c.env.begin(), c.env.end());
    std::vector<std::string> args = {"info"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult result = runGantrix(args, {.env = env, .stdinText = c.stdinText});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
    // The refusal goes to standard error alone, so a script that captures standard output gets
    // nothing to misread.
    EXPECT_EQ(result.out, "");
  }
  // The six runs share one store, so this single check after the loop covers them together.
  EXPECT_TRUE(store.requests().empty());
}

TEST_F(CredentialsTest, SecretFromStandardInput) {
  const std::string secret = store.secretKey();
  // CRLF, LF, no line end at all, and padding with a second line: the four inputs must yield the
  // same secret. The last one shows both that the first line is trimmed and that what follows it
  // is ignored.
  for (const std::string& input :
       {secret + "\r\n", secret + "\n", secret, "  " + secret + "  \nsecond line\n"}) {
    Environment env = urls();
    env["KORVANE_ACCESS_TOKEN"] = store.accessToken();
    env["KORVANE_SECRET_KEY"] = "wrong";  // not consulted with --secret-stdin
    // The option and the variable both hold wrong secrets, so an "ok" verdict is only possible if
    // standard input beats the two of them.
    RunResult result = runGantrix({"info", "--secret-stdin", "--secret", "also-wrong"},
                                  {.env = env, .stdinText = input});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");  // no --secret warning with --secret-stdin
    EXPECT_EQ(lastKey(), "ok");
  }
}

TEST_F(CredentialsTest, SecretOptionWarnsOnStandardErrorInBothModes) {
  Environment env = urls();
  env["KORVANE_ACCESS_TOKEN"] = store.accessToken();
  RunResult human = runGantrix({"media", "list", "--secret", store.secretKey()}, {.env = env});
  EXPECT_EQ(human.exitCode, 0);
  // Equality rather than a search: the warning is printed once and nothing else joins it.
  EXPECT_EQ(human.err, kSecretWarning);

  RunResult json =
      runGantrix({"media", "list", "--json", "--secret", store.secretKey()}, {.env = env});
  EXPECT_EQ(json.exitCode, 0);
  // In JSON mode the warning stays on standard error, which is why the standard output below still
  // parses as one object.
  EXPECT_EQ(json.err, kSecretWarning);
  EXPECT_TRUE(parseJSON(json.out)["ok"].get<bool>());

  // The warning comes with the secret's resolution, before the token check.
  env.erase("KORVANE_ACCESS_TOKEN");
  RunResult missing = runGantrix({"info", "--secret", "x"}, {.env = env});
  EXPECT_EQ(missing.exitCode, 1);
  // rfind with position 0 can only match at the start, so this is a prefix test; the error about
  // the missing token comes after the warning.
  EXPECT_EQ(missing.err.rfind(kSecretWarning, 0), 0u);
}

TEST_F(CredentialsTest, ServiceURLsAcceptedAndRefused) {
  const std::string port = std::to_string(store.port());
  struct Case {
    std::vector<std::string> args;
    Environment env;
    std::string err;  // empty: accepted (the request reaches a server or fails on the network)
  };
  const std::string httpsOnly = " must use https (http is only allowed for localhost)\n";
  const Case cases[] = {
      {{"--url", "http://localhost:" + port + "/api/v1"}, {}, ""},
      {{"--url", "http://127.0.0.1:" + port + "/api/v1"}, {}, ""},
      {{"--url", "http://127.5.6.7:1/api/v1"}, {}, ""},
      {{"--url", "http://[::1]:1/api/v1"}, {}, ""},
      {{"--url", "http://192.168.1.10/api/v1"},
       {},
       "Error: service URL http://192.168.1.10/api/v1" + httpsOnly},
      {{"--url", "http://LOCALHOST:" + port + "/api"},
       {},
       "Error: service URL http://LOCALHOST:" + port + "/api" + httpsOnly},
      {{"--url", "https://user:pw@example.test/api?token=abc#frag"},
       {},
       "Error: service URL https://example.test/api#frag must not contain credentials\n"},
      // Text that is no URL is shown as typed, trimmed, but for what looks
      // like user information or a query.
      {{"--url", "not a url"}, {}, "Error: service URL not a url is not a valid URL\n"},
      {{"--url", " 127.0.0.1:8787/api/v1 "},
       {},
       "Error: service URL 127.0.0.1:8787/api/v1 is not a valid URL\n"},
      {{"--url", "ci:hunter22@127.0.0.1:8787/api?token=abc"},
       {},
       "Error: service URL 127.0.0.1:8787/api is not a valid URL\n"},
      {{"--upload", ""}, {}, "Error: service URL  is not a valid URL\n"},
      // Without a host, whatever libcurl would make of the rest.
      {{"--url", "https:///api/v1"}, {}, "Error: service URL https:///api/v1 is not a valid URL\n"},
      {{"--url", "https:/api/v1"}, {}, "Error: service URL https:/api/v1 is not a valid URL\n"},
      {{"--url", "http://:8080/x"}, {}, "Error: service URL http://:8080/x is not a valid URL\n"},
      {{"--url", "https://?x"}, {}, "Error: service URL https:// is not a valid URL\n"},
      {{"--upload", "https://user@/x"}, {}, "Error: service URL https:///x is not a valid URL\n"},
      {{"--url", "  http://192.168.1.10/api/v1\t"},
       {},
       "Error: service URL http://192.168.1.10/api/v1" + httpsOnly},
      {{"--upload", "ftp://example.test/x"},
       {},
       "Error: service URL ftp://example.test/x" + httpsOnly},
      // Every path is appended to the base URL: after a query it is query too.
      {{"--url", "https://example.test/api?x=1"},
       {},
       "Error: service URL https://example.test/api has a query; service URLs take no query\n"},
      {{"--upload", "http://127.0.0.1:1/api/v1?"},
       {},
       "Error: service URL http://127.0.0.1:1/api/v1 has a query; service URLs take no query\n"},
      // Both bad: the API URL is checked first.
      {{"--upload", "http://10.0.0.1/"},
       {{"KORVANE_API_URL", "http://10.0.0.2/"}},
       "Error: service URL http://10.0.0.2/" + httpsOnly},
  };
  for (const Case& c : cases) {
    // A complete working environment, so the URL under test is the only thing that can be refused.
    Environment env = store.env();
    env["GANTRIX_RETRY_SCALE"] = "0";  // the closed ports are retried
    // Assignment, unlike insert, replaces the store's own URL, which the last case needs for its
    // bad API URL.
    for (const auto& [name, value] : c.env) env[name] = value;
    std::vector<std::string> args = {"info"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult result = runGantrix(args, {.env = env});
    if (c.err.empty()) {
      // Accepted URLs on port 1 still fail on the network, so success cannot be demanded. It is
      // enough that no URL complaint appears and that the exit code is not the 1 of a refusal.
      // args[1] is the URL itself.
      EXPECT_EQ(result.err.find("service URL"), std::string::npos) << c.args[1] << result.err;
      EXPECT_NE(result.exitCode, 1) << c.args[1];
    } else {
      EXPECT_EQ(result.exitCode, 1) << c.args[1];
      EXPECT_EQ(result.err, c.err);
    }
  }
}

TEST_F(CredentialsTest, AutomaticURLVariableWinsAndOptionWinsOverBoth) {
  Environment env = store.env();
  // Only KORVANE_URL leads to the store here, so exit 0 proves that it beats KORVANE_API_URL.
  env["KORVANE_API_URL"] = "http://127.0.0.1:1/api/v1";
  env["KORVANE_URL"] = store.url();
  env["GANTRIX_RETRY_SCALE"] = "0";
  EXPECT_EQ(runGantrix({"info"}, {.env = env}).exitCode, 0);

  // Now both variables are dead ends and the option alone can succeed. The last run drops the
  // option and must exit 3, which confirms that the variables really were unusable.
  env["KORVANE_URL"] = "http://127.0.0.1:1/api/v1";
  EXPECT_EQ(runGantrix({"info", "--url", store.url()}, {.env = env}).exitCode, 0);
  EXPECT_EQ(runGantrix({"info"}, {.env = env}).exitCode, 3);
}

TEST_F(CredentialsTest, TransportErrorsNeverShowTheKey) {
  // A closed port whose URL path happens to hold both parts of the key.
  Environment env = store.env();
  env["KORVANE_ACCESS_TOKEN"] = "token-in-path";
  env["KORVANE_SECRET_KEY"] = "secret-in-path";
  env["KORVANE_API_URL"] = "http://127.0.0.1:1/secret-in-path/token-in-path";
  env["GANTRIX_RETRY_SCALE"] = "0";
  // --verbose adds the trace of each request, one more place where the URL is printed.
  RunResult result = runGantrix({"info", "--verbose"}, {.env = env});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.err.find("in-path"), std::string::npos) << result.err;
  // Nor do the retry lines and the trace of the attempts before.
  EXPECT_EQ(result.out.find("in-path"), std::string::npos) << result.out;
  // This and the next check prove that the retry lines and the trace were printed at all; without
  // them the searches for "in-path" would also pass on empty output.
  EXPECT_NE(result.out.find("retrying in"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("GET http://127.0.0.1:1/[redacted]/[redacted]/tool/info: "),
            std::string::npos)
      << result.err;
  // A refused URL is shown without the key as well.
  env["KORVANE_API_URL"] += "?q=1";
  result = runGantrix({"info"}, {.env = env});
  // The refusal drops the query and replaces each key part on its own, so the slash between the
  // two stays visible.
  EXPECT_EQ(result.err,
            "Error: service URL http://127.0.0.1:1/[redacted]/[redacted] has a query; service URLs "
            "take no query\n");
}

}  // namespace
}  // namespace gantrix::e2e
