// Which servers a run trusts: with a CA file, a certificate from that CA for
// the host asked for and still valid, and nothing else; where the CA file
// comes from; a CA file that cannot work stops the run before any request.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/support/harness.h"
#include "e2e/support/tls_front.h"

namespace gantrix::e2e {
namespace {

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct TrustTest : testing::Test {
  Devstore store;
  TlsFront front{store};

  // A run of `info` against the server with `certificate`; no pause between
  // attempts should a failure be retried.
  RunResult info(ServerCertificate certificate, const std::vector<std::string>& options,
                 const Environment& extra = {}) {
    Environment env = store.env();
    env["KORVANE_API_URL"] = env["KORVANE_UPLOAD_URL"] = front.url(certificate);
    env["GANTRIX_RETRY_SCALE"] = "0";
    for (const auto& [name, value] : extra) env[name] = value;
    std::vector<std::string> args = {"info"};
    args.insert(args.end(), options.begin(), options.end());
    return runGantrix(args, {.env = env});
  }

  void expectNoSecret(const RunResult& result, const std::string& name) {
    for (const std::string& secret : {store.secretKey(), store.accessToken()}) {
      EXPECT_EQ(result.out.find(secret), std::string::npos) << name;
      EXPECT_EQ(result.err.find(secret), std::string::npos) << name;
    }
  }
};

TEST_F(TrustTest, OnlyAValidCertificateForTheHostFromTheGivenCAIsAccepted) {
  RunResult good = info(ServerCertificate::trusted, {"--ca-file", front.caFile().string()});
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_EQ(store.requestsTo("/api/v1/tool/info").size(), 1u) << good.err;

  // The reason in the transport's own words: OpenSSL's on Linux, Schannel's
  // chain and name checks on Windows.
  struct Case {
    const char* name;
    ServerCertificate certificate;
    const char* posixReason;
    const char* windowsReason;
  };
  const Case cases[] = {
      {"another CA", ServerCertificate::otherCA, "unable to get local issuer certificate",
       "CERT_TRUST_IS_PARTIAL_CHAIN"},
      {"wrong host name", ServerCertificate::wrongHost,
       "no alternative certificate subject name matches target host name 'localhost'",
       "CertGetNameString() failed to match"},
      {"expired", ServerCertificate::expired, "certificate has expired",
       "CERT_TRUST_IS_NOT_TIME_VALID"},
      {"self-signed", ServerCertificate::selfSigned, "self-signed certificate",
       "CERT_TRUST_IS_UNTRUSTED_ROOT"},
  };
  for (const Case& c : cases) {
    RunResult result = info(c.certificate, {"--ca-file", front.caFile().string()});
    EXPECT_EQ(result.exitCode, 3) << c.name << ": " << result.err;
    const char* reason = testingWindowsBuild() ? c.windowsReason : c.posixReason;
    EXPECT_NE(result.err.find(reason), std::string::npos) << c.name << ": " << result.err;
    EXPECT_TRUE(result.err.starts_with("Error: network error: GET https://localhost:"))
        << c.name << result.err;
    expectNoSecret(result, c.name);
  }
  EXPECT_EQ(store.requestsTo("/api/v1/tool/info").size(), 1u) << "a refused server was reached";
}

TEST_F(TrustTest, CAFileComesFromTheOptionThenKorvaneThenCurlThenOpenSSLVariable) {
  const std::string good = front.caFile().string(), other = front.otherCAFile().string();
  // A name outside ASCII reaches the TLS library intact: Windows' libcurl
  // opens it through the process code page, UTF-8 as the .exe's manifest
  // asks (under Wine, as the locale says).
  TempDir dir;
  const std::string named =
      dir.write("certificats-\xc3\xa9/\xe8\xa8\xbc\xe6\x98\x8e.pem", readAll(front.caFile()))
          .string();
  struct Case {
    const char* name;
    std::vector<std::string> options;
    Environment env;
    int exitCode;  // against the trusted server: 0 when the good CA won
  };
  const Case cases[] = {
      {"option over every variable",
       {"--ca-file", good},
       {{"KORVANE_CA_FILE", other}, {"CURL_CA_BUNDLE", other}, {"SSL_CERT_FILE", other}},
       0},
      {"option with the wrong CA", {"--ca-file", other}, {{"KORVANE_CA_FILE", good}}, 3},
      {"own variable over the common ones",
       {},
       {{"KORVANE_CA_FILE", good}, {"CURL_CA_BUNDLE", other}, {"SSL_CERT_FILE", other}},
       0},
      {"CURL_CA_BUNDLE over SSL_CERT_FILE",
       {},
       {{"CURL_CA_BUNDLE", good}, {"SSL_CERT_FILE", other}},
       0},
      {"SSL_CERT_FILE alone", {}, {{"SSL_CERT_FILE", good}}, 0},
      // Wine reads the arguments in the locale's encoding.
      {"a name outside ASCII", {"--ca-file", named}, {{"LANG", "C.UTF-8"}}, 0},
      {"an empty variable counts as unset",
       {},
       {{"KORVANE_CA_FILE", ""}, {"SSL_CERT_FILE", good}},
       0},
  };
  for (const Case& c : cases) {
    RunResult result = info(ServerCertificate::trusted, c.options, c.env);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err;
  }
}

TEST_F(TrustTest, ACAFileThatCannotWorkIsAUsageErrorBeforeAnyRequest) {
  TempDir dir;
  const std::filesystem::path missing = dir.path() / "missing.crt";
  const std::filesystem::path notPEM = dir.write("key.crt", "not a certificate\n");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    Environment env;
    std::string err;
  };
  const Case cases[] = {
      {"missing, from the option",
       {"--ca-file", missing.string()},
       {},
       "Error: the CA file " + missing.string() + " cannot be read: "},
      {"missing, from a variable",
       {},
       {{"SSL_CERT_FILE", missing.string()}},
       "Error: the CA file " + missing.string() + " cannot be read: "},
      {"a directory",
       {"--ca-file", dir.path().string()},
       {},
       "Error: the CA file " + dir.path().string() + " cannot be read: "},
      {"no certificate in it",
       {"--ca-file", notPEM.string()},
       {},
       "Error: the CA file " + notPEM.string() + " holds no PEM certificate\n"},
  };
  for (const Case& c : cases) {
    RunResult result = info(ServerCertificate::trusted, c.options, c.env);
    EXPECT_EQ(result.exitCode, 1) << c.name << ": " << result.err;
    EXPECT_TRUE(result.err.starts_with(c.err)) << c.name << ": " << result.err;
  }
  EXPECT_TRUE(store.requests().empty()) << store.requests().dump();
}

}  // namespace
}  // namespace gantrix::e2e
