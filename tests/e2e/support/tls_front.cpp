/*
 * Puts nginx in front of the store emulator as a TLS proxy, with one port for each kind of server
 * certificate. Construction makes the certificates once with openssl, then tries to start nginx
 * until every port accepts connections. The ports, the configuration and pid_ belong to the
 * current attempt, while the certificates and the directory are shared by all attempts. pid_ is
 * positive only while there is a child to stop and reap.
 */
#include "e2e/support/tls_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "e2e/support/process.h"

namespace gantrix::e2e {
namespace {

using std::chrono::steady_clock;

// Three keys (two CAs, one server key shared by every server certificate)
// and the five certificates. "-days -1" ends a certificate's validity before
// it begins, which every verifier reads as expired.
constexpr const char* kMakeCertificates = R"(set -e
key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null; }
key ca.key; key other-ca.key; key server.key
openssl req -x509 -key ca.key -days 2 -subj "/CN=gantrix test CA" -out ca.crt
openssl req -x509 -key other-ca.key -days 2 -subj "/CN=gantrix other test CA" -out other-ca.crt
printf 'subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n' >localhost.ext
printf 'subjectAltName=DNS:elsewhere.invalid\nextendedKeyUsage=serverAuth\n' >elsewhere.ext
openssl req -new -key server.key -subj "/CN=localhost" -out localhost.csr
openssl req -new -key server.key -subj "/CN=elsewhere.invalid" -out elsewhere.csr
sign() {
  openssl x509 -req -in "$3.csr" -CA "$1.crt" -CAkey "$1.key" -CAcreateserial -days "$2" \
    -extfile "$3.ext" -out "$4.crt" 2>/dev/null
}
sign ca 2 localhost trusted
sign other-ca 2 localhost other
sign ca 2 elsewhere wrong-host
sign ca -1 localhost expired
openssl req -x509 -key server.key -days 2 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost" -out self-signed.crt
)";

// The file names must match what the script above writes. start() makes one server block per
// entry, so a certificate left out here has no port and url() throws for it.
const std::map<ServerCertificate, std::string> kCertificateFiles = {
    {ServerCertificate::trusted, "trusted.crt"},        {ServerCertificate::otherCA, "other.crt"},
    {ServerCertificate::wrongHost, "wrong-host.crt"},   {ServerCertificate::expired, "expired.crt"},
    {ServerCertificate::selfSigned, "self-signed.crt"},
};

constexpr int kNginxStartAttempts = 5;
constexpr auto kNginxStartTimeout = std::chrono::seconds(10);
constexpr auto kNginxStopTimeout = std::chrono::seconds(10);

// A port nothing listens on right now; nginx may still lose it to another
// program, which start() notices.
int freeLoopbackPort() {
  // Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
  // closed before returning because nginx has to bind the same port itself.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0) ::close(fd);
  if (port == 0) throw std::runtime_error("no free loopback port");
  return port;
}

bool acceptsOnLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // A bare TCP connect with no TLS handshake: it shows that something listens on the port, not
  // which certificate is served.
  bool connected =
      fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return connected;
}

std::string nginxLog(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

TlsFront::TlsFront(const Devstore& store) {
  RunResult made = runProgram("/bin/sh", {"-c", kMakeCertificates}, {.cwd = dir_.path()});
  if (made.exitCode != 0)
    throw std::runtime_error("openssl could not make the test certificates:\n" + made.err);
  // Each attempt picks new ports, so losing one to another program costs a retry and not the test.
  // A failed start() has already reaped its child, which matters because the destructor does not
  // run when a constructor throws.
  for (int attempt = 0; attempt < kNginxStartAttempts; ++attempt)
    if (start(store.origin())) return;
  throw std::runtime_error("nginx did not start (scripts/install-deps --tests installs it):\n" +
                           nginxLog(dir_.path() / "error.log"));
}

TlsFront::~TlsFront() {
  stop();
}

std::string TlsFront::url(ServerCertificate certificate) const {
  return "https://localhost:" + std::to_string(ports_.at(certificate)) + "/api/v1";
}

// One process, no workers: nothing to change users to, nothing left behind.
bool TlsFront::start(const std::string& upstream) {
  const std::filesystem::path& dir = dir_.path();
  std::string servers;
  // Ports from a failed attempt must not linger, or url() could hand out a stale one.
  ports_.clear();
  for (const auto& [certificate, file] : kCertificateFiles) {
    int port = freeLoopbackPort();
    ports_[certificate] = port;
    servers += "  server {\n    listen 127.0.0.1:" + std::to_string(port) +
               " ssl;\n    ssl_certificate " + (dir / file).string() +
               ";\n    ssl_certificate_key " + (dir / "server.key").string() +
               ";\n    location / { proxy_pass " + upstream + "; }\n  }\n";
  }
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before nginx reads it. A client_max_body_size of 0 lifts nginx's limit on request bodies, so
  // large uploads reach the store.
  std::ofstream(dir / "nginx.conf")
      << "daemon off;\nmaster_process off;\npid " << (dir / "nginx.pid").string() << ";\nerror_log "
      << (dir / "error.log").string()
      << ";\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n"
      << "  client_body_temp_path " << (dir / "body").string() << ";\n  proxy_temp_path "
      << (dir / "proxy").string() << ";\n  client_max_body_size 0;\n"
      << servers << "}\n";
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  Environment env = cleanEnvironment();
  // nginx is often installed in the sbin directories, which an ordinary user's PATH may lack.
  env["PATH"] += ":/usr/sbin:/sbin";
  // nginx writes its first words to the compiled-in log until it has read
  // the configuration; -e sends them to the fixture's log too.
  std::string command = "exec nginx -p " + dir.string() + " -e " + (dir / "error.log").string() +
                        " -c " + (dir / "nginx.conf").string();
  // The exec in the command replaces the shell with nginx, and the configuration keeps it in the
  // foreground, so this pid is nginx itself and the signals in stop() reach it.
  pid_ = startChild({"/bin/sh", "sh", {"-c", command}, env, dir, null, null, null});
  ::close(null);
  auto deadline = steady_clock::now() + kNginxStartTimeout;
  while (steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has just been reaped, so its number may be reused; clearing it keeps stop() from
      // signalling a stranger.
      pid_ = -1;
      return false;  // a port was taken after all, or nginx is missing
    }
    bool up = true;
    // Every port has to answer; after the first refusal the rest are skipped until the next round,
    // 20 ms later.
    for (const auto& entry : ports_) up = up && acceptsOnLoopback(entry.second);
    if (up) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop();
  return false;
}

void TlsFront::stop() {
  // Besides making a second call harmless, this guard matters because kill() with -1 would signal
  // every process the user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  auto deadline = steady_clock::now() + kNginxStopTimeout;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0 && steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // If the loop already reaped the child, this call returns -1 and not 0, so SIGKILL goes only to
  // an nginx that outlived the timeout.
  if (::waitpid(pid_, &status, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    reapChild(pid_);
  }
  pid_ = -1;
}

}  // namespace gantrix::e2e
