// A slow uplink on loopback, for the upload benchmarks:
//
//   delay_relay --rtt-ms MS --mbit RATE [--seconds LIFETIME] UPSTREAM_PORT
//
// listens on a free port of 127.0.0.1 (printed first, as "listening on
// PORT"), and relays every connection to 127.0.0.1:UPSTREAM_PORT. Each
// direction is a link of RATE megabits per second whose bytes arrive MS/2
// milliseconds after they leave: the relay takes bytes from the sender no
// faster than the rate (so the sender's socket fills as it would behind a
// real bottleneck) and hands each run on once its delay has passed. A
// request and its reply thus cost one round trip of MS on top of the time
// the bytes need at the rate. The relay ends after LIFETIME seconds
// (default 900) whatever happens, so a benchmark that dies cannot leave it.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Link {
  std::chrono::microseconds delay;
  double bytesPerSecond;
};

// Bytes in flight on one direction: each run with the moment it arrives;
// an empty run marks the sender's end of stream.
class Wire {
 public:
  void push(Clock::time_point arrival, std::string bytes) {
    std::lock_guard lock(mutex_);
    runs_.push_back({arrival, std::move(bytes)});
    ready_.notify_one();
  }
  std::pair<Clock::time_point, std::string> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !runs_.empty(); });
    auto run = std::move(runs_.front());
    runs_.pop_front();
    return run;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::pair<Clock::time_point, std::string>> runs_;
};

bool sendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Takes bytes from `from` at the link's rate and puts them on the wire.
void transmit(int from, Wire& wire, const Link& link) {
  // Small reads keep the pacing smooth: about a millisecond of bytes at a time.
  const size_t step = std::max<size_t>(1460, static_cast<size_t>(link.bytesPerSecond / 1000));
  std::vector<char> buffer(64 * step);
  const Clock::time_point start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  double sent = 0;       // bytes the link has carried, as of when it could carry them
  bool waiting = false;  // the sender had more than the last read took
  for (;;) {
    // The link is busy until the bytes taken so far have gone out at its rate.
    std::this_thread::sleep_until(start +
                                  std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(sent / link.bytesPerSecond)));
    // A relay that woke late catches up (the bytes were queued all along);
    // a link that had nothing to carry does not bank its idle time.
    const double due = elapsed() * link.bytesPerSecond - sent;
    const size_t wanted =
        waiting ? std::clamp(static_cast<size_t>(std::max(0.0, due)), step, buffer.size()) : step;
    ssize_t n = recv(from, buffer.data(), wanted, 0);
    if (n <= 0) break;
    if (!waiting) sent = std::max(sent, elapsed() * link.bytesPerSecond - static_cast<double>(n));
    sent += static_cast<double>(n);
    waiting = static_cast<size_t>(n) == wanted;
    wire.push(Clock::now() + link.delay, std::string(buffer.data(), static_cast<size_t>(n)));
  }
  wire.push(Clock::now() + link.delay, {});
}

// Hands the wire's runs to `to` as they arrive.
void deliver(Wire& wire, int to) {
  for (;;) {
    auto [arrival, bytes] = wire.pop();
    std::this_thread::sleep_until(arrival);
    if (bytes.empty() || !sendAll(to, bytes.data(), bytes.size())) break;
  }
  shutdown(to, SHUT_WR);
}

int connectUpstream(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void relay(int client, int upstreamPort, Link link) {
  int server = connectUpstream(upstreamPort);
  if (server < 0) {
    close(client);
    return;
  }
  for (int fd : {client, server}) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  Wire up, down;
  std::thread upSender(transmit, client, std::ref(up), std::cref(link));
  std::thread upReceiver(deliver, std::ref(up), server);
  std::thread downSender(transmit, server, std::ref(down), std::cref(link));
  deliver(down, client);
  upSender.join();
  upReceiver.join();
  downSender.join();
  close(client);
  close(server);
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: delay_relay --rtt-ms MS --mbit RATE [--seconds LIFETIME] UPSTREAM_PORT\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  double rttMs = -1, mbit = -1;
  unsigned lifetime = 900;
  int upstream = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--rtt-ms" && i + 1 < argc)
      rttMs = std::atof(argv[++i]);
    else if (arg == "--mbit" && i + 1 < argc)
      mbit = std::atof(argv[++i]);
    else if (arg == "--seconds" && i + 1 < argc)
      lifetime = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (upstream == 0)
      upstream = std::atoi(argv[i]);
    else
      usage();
  }
  if (rttMs < 0 || mbit <= 0 || upstream <= 0 || lifetime == 0) usage();
  alarm(lifetime);  // the default action ends the process

  const Link link{.delay = std::chrono::microseconds(static_cast<long>(rttMs * 500)),
                  .bytesPerSecond = mbit * 1e6 / 8};
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("delay_relay");
    return 1;
  }
  std::printf("listening on %d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  for (;;) {
    int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    std::thread(relay, client, upstream, link).detach();
  }
}
