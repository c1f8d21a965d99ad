// nginx on 127.0.0.1 in front of the emulator, with certificates from
// throwaway CAs that openssl makes for the fixture: one port per kind of
// certificate, so a run can be pointed at a good one or at each bad one.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

#include "e2e/support/devstore.h"
#include "e2e/support/temp_dir.h"

namespace gantrix::e2e {

enum class ServerCertificate {
  trusted,     // for localhost, from the CA of caFile()
  otherCA,     // for localhost, from a CA nobody trusts
  wrongHost,   // from the CA of caFile(), for another host name
  expired,     // for localhost, from the CA of caFile(), no longer valid
  selfSigned,  // for localhost, signed by its own key
};

class TlsFront {
 public:
  // Fails the test (by throwing) when openssl or nginx cannot do their part;
  // both come with scripts/install-deps --tests.
  explicit TlsFront(const Devstore& store);
  ~TlsFront();
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;

  // The API base URL, https://localhost:PORT/api/v1, served with `certificate`.
  std::string url(ServerCertificate certificate) const;
  // The PEM file of the CA of the trusted certificate.
  std::filesystem::path caFile() const { return dir_.path() / "ca.crt"; }
  // The PEM file of the other CA.
  std::filesystem::path otherCAFile() const { return dir_.path() / "other-ca.crt"; }

 private:
  bool start(const std::string& upstream);
  void stop();

  TempDir dir_;
  pid_t pid_ = -1;
  std::map<ServerCertificate, int> ports_;
};

}  // namespace gantrix::e2e
