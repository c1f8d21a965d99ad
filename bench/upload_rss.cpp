// Measures what a multipart upload of a large file costs the client:
//
//   upload_rss FILE
//
// A forked child serves one loopback connection and throws the body away;
// the parent posts FILE with Client::postMultipart and prints
//   sent=BYTES seconds=S peak_rss_kib=K
// where the peak resident set is the parent's alone.
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/client.h"
#include "net/multipart.h"

namespace {

// One write may take just part of the text, so the loop resumes at done until the whole reply is
// out. An error or a zero result ends it with false.
bool sendAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Answers requests on one connection until the client closes it.
void serve(int listener) {
  // Never returns: each way out is _exit, so the forked child cannot run on into the parent's half
  // of main, nor flush stdio buffers copied from it.
  int fd = accept(listener, nullptr, nullptr);
  if (fd < 0) _exit(1);
  std::vector<char> buffer(1 << 20);
  std::string head;
  for (;;) {
    size_t end;
    // The search comes before the read because head may already hold the next request. A
    // connection that closes here counts as a normal end, while one that closes inside a body
    // exits with 1.
    while ((end = head.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = read(fd, buffer.data(), buffer.size());
      if (n <= 0) _exit(0);
      head.append(buffer.data(), static_cast<size_t>(n));
    }
    std::string headers = head.substr(0, end);
    head.erase(0, end + 4);
    unsigned long long length = 0;
    // The 16 skips "Content-Length: " itself. Without that header length stays 0 and the reply
    // goes out with no body read.
    if (size_t at = headers.find("Content-Length: "); at != std::string::npos)
      length = std::strtoull(headers.c_str() + at + 16, nullptr, 10);
    if (headers.find("Expect: 100-continue") != std::string::npos)
      sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    unsigned long long left = length;
    // Body bytes that arrived with the headers count first: with a length of 1000 and 300 bytes in
    // head, 700 are left to read. Anything in head beyond the body stays for the next request.
    size_t taken = std::min<unsigned long long>(left, head.size());
    head.erase(0, taken);
    left -= taken;
    while (left > 0) {
      ssize_t n = read(fd, buffer.data(), std::min<unsigned long long>(left, buffer.size()));
      if (n <= 0) _exit(1);
      left -= static_cast<unsigned long long>(n);
    }
    // The length is the announced one, so the figure main prints as sent covers the multipart
    // framing as well as the file.
    std::string body = "{\"success\":true,\"data\":{\"received\":" + std::to_string(length) + "}}";
    sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: upload_rss FILE\n");
    return 2;
  }
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The zeroed address asks for port 0, so the kernel picks a free port and getsockname writes it
  // back into address. Listening before the fork lets the parent connect even if the child has not
  // reached accept yet.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("listen");
    return 1;
  }
  pid_t child = fork();
  if (child == 0) serve(listener);
  close(listener);
  int port = ntohs(address.sin_port);
  try {
    gantrix::net::Client client("http://127.0.0.1:" + std::to_string(port) + "/api/v1",
                                "bench-token", "bench-secret");
    auto start = std::chrono::steady_clock::now();
    gantrix::Json data =
        client.postMultipart(client.filesURL("/tool/upload/files"), {{"build_id", "bench"}},
                             {{.field = "file", .path = argv[1]}});
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("sent=%s seconds=%.3f peak_rss_kib=%ld\n", data["received"].dump().c_str(), seconds,
                usage.ru_maxrss);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "upload_rss: %s\n", error.what());
    // The child may still be blocked in accept or read, so it is ended here instead of being
    // waited for.
    kill(child, SIGTERM);
    return 1;
  }
  // Dropping the client closes the connection; the child then ends.
  int status = 0;
  waitpid(child, &status, 0);
  return 0;
}
