/*
 * Runs the store emulator as a child process and talks to it over HTTP on the loopback address.
 * The constructor starts it on a port the system picks and learns that port from the first line it
 * prints; every later call depends on that port. Seeding, faults and the request log all go
 * through one helper that turns a refused or unreadable answer into an exception. Standard error
 * goes to a log file in the temporary directory, which is quoted when starting or stopping goes
 * wrong. The destructor ends the process and fails the test unless it exits with 0.
 */
#include "e2e/support/devstore.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "sys/sha256.h"

namespace gantrix::e2e {

// The result refers into `request`, so the request must outlive it. If several parts share the
// name, the first one wins. The null fallback is static so that its reference stays valid too.
const Json& formPart(const Json& request, const std::string& name) {
  for (const Json& part : request["body"]["parts"])
    if (part["name"] == name) return part;
  static const Json none;
  return none;
}

std::string sha256Of(std::string_view bytes) {
  Sha256 sum;
  sum.update(bytes.data(), bytes.size());
  return sum.hexDigest();
}
namespace {

using std::chrono::steady_clock;

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kStopTimeout = std::chrono::seconds(15);
constexpr const char* kListening = "listening on http://127.0.0.1:";

int openOrThrow(const std::filesystem::path& path, int flags) {
  // The mode matters only when O_CREAT makes the file. O_CLOEXEC keeps the descriptor out of the
  // child except as the copy startChild puts in place.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
  return fd;
}

// The first line the emulator prints, or what arrived before it stopped or
// the time ran out.
std::string firstLine(int fd, steady_clock::time_point deadline) {
  std::string text;
  char c;
  while (text.find('\n') == std::string::npos) {
    // Worked out again each round, so interrupted polls and slow single bytes cannot stretch the
    // wait beyond the deadline.
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry{fd, POLLIN, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // Zero from poll means the time ran out, and a read of zero bytes means the emulator closed
    // its output. Either way the partial text goes back, to be quoted in the error.
    if (ready <= 0 || ::read(fd, &c, 1) != 1) break;
    text += c;
  }
  return text;
}

// The port of a "listening on http://127.0.0.1:PORT" line, or 0.
int portOf(const std::string& line) {
  // Without the newline the line may be cut short: 8080 could arrive as 80 and pass for a real
  // port. An empty line already fails the prefix test, so back() is not reached for it.
  if (line.rfind(kListening, 0) != 0 || line.back() != '\n') return 0;
  try {
    return std::stoi(line.substr(std::strlen(kListening)));
  } catch (const std::exception&) {
    return 0;
  }
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

}  // namespace

Devstore::Devstore(std::vector<std::string> extraArgs)
    : stateFile_(dir_.path() / "state.json"), logFile_(dir_.path() / "devstore.log") {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  int logFd = openOrThrow(logFile_, O_WRONLY | O_CREAT | O_TRUNC);
  int nullFd = openOrThrow("/dev/null", O_RDONLY);
  std::vector<std::string> args = {"--port", "0", "--state", stateFile_.string()};
  // The extra arguments come after the defaults, so a test can repeat an option, as the harness
  // test does with a bad --port.
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  try {
    pid_ = startChild(
        {DEVSTORE_BIN, "gantrix-devstore", args, cleanEnvironment(), {}, nullFd, fds[1], logFd});
  } catch (...) {
    for (int fd : {fds[0], fds[1], logFd, nullFd}) ::close(fd);
    throw;
  }
  // The parent must drop its copy of the write end. Otherwise firstLine would see no end of file
  // when the emulator dies early, and would wait out the full 30 seconds.
  for (int fd : {fds[1], logFd, nullFd}) ::close(fd);
  // Only the first line is read; the emulator ignores SIGPIPE should it
  // ever write more.
  std::string line = firstLine(fds[0], steady_clock::now() + kStartTimeout);
  ::close(fds[0]);
  port_ = portOf(line);
  if (port_ == 0) {
    // The destructor does not run for an object whose constructor throws, so the child has to be
    // ended and reaped here.
    int status = terminate();
    throw std::runtime_error("gantrix-devstore did not start (" +
                             (status == -1 ? std::string("hung") : describe(status)) +
                             "); its first line was \"" + line + "\"; its standard error:\n" +
                             log());
  }
}

Devstore::~Devstore() {
  // A pid of -1 must not reach kill(), where it means every process the caller may signal.
  if (pid_ <= 0) return;
  int status = terminate();
  if (status == -1)
    ADD_FAILURE() << "gantrix-devstore did not stop on SIGTERM; its standard error:\n" << log();
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    ADD_FAILURE() << "gantrix-devstore ended with " << describe(status) << "; its standard error:\n"
                  << log();
}

int Devstore::terminate() {
  kill(pid_, SIGTERM);
  int status = 0;
  auto deadline = steady_clock::now() + kStopTimeout;
  pid_t done = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, so done == 0 after the loop means
  // that SIGTERM did not end it in time.
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(pid_, SIGKILL);
    // SIGKILL cannot be ignored, so this wait ends, and it leaves no zombie behind.
    reapChild(pid_);
    status = -1;
  }
  // The pid has been given up and the system may use it again, so it must not be signalled later.
  pid_ = -1;
  return status;
}

std::string Devstore::origin() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::string Devstore::url() const {
  return origin() + "/api/v1";
}

Environment Devstore::env() const {
  return {
      {"KORVANE_API_URL", url()},
      {"KORVANE_UPLOAD_URL", url()},
      {"KORVANE_ACCESS_TOKEN", accessToken()},
      {"KORVANE_SECRET_KEY", secretKey()},
  };
}

void Devstore::addFault(const Json& rule) {
  control("POST", "/_devstore/faults", &rule);
}

void Devstore::clearFaults() {
  control("DELETE", "/_devstore/faults", nullptr);
}

Json Devstore::faults() {
  return control("GET", "/_devstore/faults", nullptr)["faults"];
}

Json Devstore::requests() {
  return control("GET", "/_devstore/requests", nullptr)["requests"];
}

std::vector<Json> Devstore::requestsTo(const std::string& path) {
  std::vector<Json> found;
  // requests() fetches the whole log anew and returns it by value; the loop keeps that temporary
  // alive, and matches are copied out of it.
  for (const Json& request : requests())
    if (request["path"] == path) found.push_back(request);
  return found;
}

void Devstore::clearRequests() {
  control("DELETE", "/_devstore/requests", nullptr);
}

Json Devstore::state() {
  return control("GET", "/_devstore/state", nullptr);
}

void Devstore::seed(const Json& patch) {
  control("PUT", "/_devstore/state", &patch);
}

std::string Devstore::log() const {
  std::ifstream in(logFile_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Opens a new connection for each call and returns the "data" member of the answer. It throws on a
// transport error, on a body that is not a JSON object and on an answer without "success": true.
Json Devstore::control(const std::string& method, const std::string& path, const Json* body) {
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(10);
  client.set_read_timeout(60);
  std::string text = body ? body->dump() : "";
  // Any method other than GET, POST and PUT is sent as DELETE, and a body is passed on for POST
  // and PUT only.
  httplib::Result result = method == "GET"    ? client.Get(path)
                           : method == "POST" ? client.Post(path, text, "application/json")
                           : method == "PUT"  ? client.Put(path, text, "application/json")
                                              : client.Delete(path);
  std::string what = "devstore control " + method + " " + path;
  if (!result) throw std::runtime_error(what + " failed: " + httplib::to_string(result.error()));
  // Parsing without exceptions gives a discarded value for bad JSON, so the error below can quote
  // the raw body.
  Json reply = Json::parse(result->body, nullptr, false);
  if (reply.is_discarded() || !reply.is_object())
    throw std::runtime_error(what + " answered " + result->body);
  if (reply.value("success", false) != true) {
    Json message = reply["error"].is_object() ? reply["error"].value("message", Json()) : Json();
    throw std::runtime_error(what + " answered " + std::to_string(result->status) + ": " +
                             (message.is_string() ? message.get<std::string>() : result->body));
  }
  return reply["data"];
}

}  // namespace gantrix::e2e
