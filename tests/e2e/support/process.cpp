/*
 * Starts programs with a controlled environment and descriptors, feeds them input and collects
 * what they print. Everything goes through startChild, which prepares the argument and environment
 * arrays, forks, and lets the child arrange its descriptors and directory before it executes the
 * program. The run functions add pipes, a deadline and reaping, and report a timeout or a death by
 * signal as a test failure. The start functions return only a pid, and their caller must reap it.
 */
#include "e2e/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace gantrix::e2e {
namespace {

// Both ends close on exec; startChild dup2s the child's end into place.
struct Pipe {
  // A value of -1 marks a closed end. It makes closing twice harmless, and poll skips entries with
  // a negative descriptor.
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  // A copy would close the same descriptors a second time, perhaps after the numbers had been
  // given to other files.
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void closeRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

// Everything the child needs, built before fork: after it only
// async-signal-safe calls are allowed.
struct ExecImage {
  std::vector<std::string> strings;
  std::vector<char*> argv;
  std::vector<char*> envp;

  explicit ExecImage(const ChildLaunch& launch) {
    strings.push_back(launch.argv0.empty() ? launch.program.filename().string() : launch.argv0);
    strings.insert(strings.end(), launch.args.begin(), launch.args.end());
    size_t argc = strings.size();
    for (const auto& [name, value] : launch.env) strings.push_back(name + "=" + value);
    // Pointers are taken only once all strings are in place, since a growing vector would move
    // them. With "gantrix" and one argument argc is 2, so strings 0 and 1 go to argv and the rest
    // to envp. Both arrays need the closing null that execve looks for.
    for (size_t i = 0; i < strings.size(); ++i)
      (i < argc ? argv : envp).push_back(strings[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
  }
};

[[noreturn]] void execChild(const ChildLaunch& launch, ExecImage& image, pid_t parent) {
  // Killed with the test process, so a crashed test leaves no stray child.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The death signal covers only a parent that dies after the prctl call. If it died before, the
  // child already has another parent and must leave by itself.
  if (getppid() != parent) _exit(127);
  // An ignored signal stays ignored across execve, and startChild ignores SIGPIPE in the test
  // process. The signal mask is inherited too, so it is cleared below.
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // dup2 leaves close-on-exec off on the copies, so 0, 1 and 2 survive execve while the originals
  // close.
  if (dup2(launch.stdinFd, 0) < 0 || dup2(launch.stdoutFd, 1) < 0 || dup2(launch.stderrFd, 2) < 0)
    _exit(127);
  // Descriptors the test process did not mark close-on-exec stay out too.
  if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
    for (int fd = 3; fd < 4096; ++fd) ::close(fd);
  // Done after the descriptors are in place, so that the message reaches the captured standard
  // error.
  if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) {
    const char message[] = "cannot change to the working directory\n";
    [[maybe_unused]] ssize_t ignored = ::write(2, message, sizeof message - 1);
    _exit(127);
  }
  // execve returns only when it fails. _exit then skips the exit handlers and the buffered output
  // that the child copied from the test process.
  execve(launch.program.c_str(), image.argv.data(), image.envp.data());
  const char message[] = "cannot execute the program\n";
  [[maybe_unused]] ssize_t ignored = ::write(2, message, sizeof message - 1);
  _exit(127);
}

// A write to a program that has exited must not kill the test with SIGPIPE.
void ignoreSigpipe() {
  static const bool done = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

int statusCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Feeds stdin and collects stdout and stderr until both close or the
// deadline passes; true when they closed.
bool exchange(Pipe& in, Pipe& out, Pipe& err, const std::string& input, RunResult& result,
              std::chrono::steady_clock::time_point deadline) {
  // A blocking write could stall on a program that is itself stuck writing output nobody reads.
  fcntl(in.write, F_SETFL, O_NONBLOCK);
  size_t written = 0;
  // With nothing to send, the program must see the end of its input at once, or one that reads
  // stdin would hang.
  if (input.empty()) in.closeWrite();
  char buffer[65536];
  // The end is judged by the output pipes and not by the program's exit, so a background process
  // that still holds one of them keeps the loop going until the deadline.
  while (out.read >= 0 || err.read >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Rebuilt each round with revents at zero, so after an interrupted poll nothing below acts on
    // old results.
    pollfd fds[3] = {{in.write, POLLOUT, 0}, {out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    if (poll(fds, 3, static_cast<int>(std::min<int64_t>(left.count(), 100))) < 0 && errno != EINTR)
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    if (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) {
      ssize_t n = ::write(in.write, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR)
        written = input.size();  // the program stopped reading
      // Closing the pipe is what tells the program that its input is complete.
      if (written == input.size()) in.closeWrite();
    }
    for (auto [pollIndex, pipe, text] :
         {std::tuple{1, &out, &result.out}, std::tuple{2, &err, &result.err}}) {
      // A hang-up can come while data is still in the pipe, so it leads to a read as well; the
      // pipe is closed only at end of file or on a real error.
      if (!(fds[pollIndex].revents & (POLLIN | POLLERR | POLLHUP))) continue;
      ssize_t n = ::read(pipe->read, buffer, sizeof buffer);
      if (n > 0) text->append(buffer, static_cast<size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) pipe->closeRead();
    }
  }
  return true;
}

}  // namespace

// Read once, before any test changes the environment.
const std::string& gantrixBinary() {
  static const std::string path = [] {
    // An empty variable counts as unset and falls back to the built-in path.
    const char* chosen = std::getenv("GANTRIX_E2E_BINARY");
    return std::string(chosen && *chosen ? chosen : GANTRIX_BIN);
  }();
  return path;
}

// Nothing but these names is taken from the test process, so a developer's own settings or keys
// cannot steer a test. Names that are not set are left out.
Environment cleanEnvironment() {
  Environment env = {{"LANG", "C"}};
  for (const char* name : {"PATH", "HOME", "TMPDIR"})
    if (const char* value = std::getenv(name)) env[name] = value;
  return env;
}

pid_t startChild(const ChildLaunch& launch) {
  ignoreSigpipe();
  ExecImage image(launch);
  // Taken before the fork so that the child can tell whether its parent is still the same process.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) execChild(launch, image, parent);
  return pid;
}

// Without an outputFd both output streams are thrown away. A descriptor that is passed in stays
// open and belongs to the caller; only /dev/null is closed here.
pid_t startGantrix(const std::vector<std::string>& args, const Environment& env,
                   const std::filesystem::path& cwd, int outputFd) {
  int null = open("/dev/null", O_RDWR);
  if (null < 0) throw std::runtime_error(std::string("/dev/null: ") + std::strerror(errno));
  int output = outputFd >= 0 ? outputFd : null;
  ChildLaunch launch{.program = gantrixBinary(),
                     .argv0 = "gantrix",
                     .args = args,
                     .env = cleanEnvironment(),
                     .cwd = cwd,
                     .stdinFd = null,
                     .stdoutFd = output,
                     .stderrFd = output};
  for (const auto& [name, value] : env) launch.env[name] = value;
  pid_t pid = startChild(launch);
  close(null);
  return pid;
}

// Blocks until the child ends and retries when a signal interrupts the wait. It returns -1 if
// there is no such child to wait for.
int reapChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

namespace {

RunResult run(const std::filesystem::path& program, const std::string& argv0,
              const std::vector<std::string>& args, const RunOptions& options) {
  Pipe in, out, err;
  ChildLaunch launch{program,     argv0,   args,      cleanEnvironment(),
                     options.cwd, in.read, out.write, err.write};
  for (const auto& [name, value] : options.env) launch.env[name] = value;
  pid_t pid = startChild(launch);
  // The parent's copies of the child's ends must go. While it held a write end itself, exchange
  // would see no end of file and each run would time out.
  in.closeRead();
  out.closeWrite();
  err.closeWrite();

  RunResult result;
  bool finished = exchange(in, out, err, options.stdinText, result,
                           std::chrono::steady_clock::now() + options.timeout);
  // The kill has to come before reapChild, which would otherwise wait for a program that may not
  // end.
  if (!finished) kill(pid, SIGKILL);
  int status = reapChild(pid);
  result.exitCode = finished ? statusCode(status) : -1;
  if (!finished) {
    ADD_FAILURE() << program << " timed out after " << options.timeout.count()
                  << " ms and was killed"
                  << "\nstdout:\n"
                  << result.out << "\nstderr:\n"
                  << result.err;
  } else if (WIFSIGNALED(status)) {
    // The failure is not fatal, so the caller still gets the result with its output and an exit
    // code of 128 plus the signal.
    ADD_FAILURE() << program << " ended by signal " << WTERMSIG(status) << "\nstdout:\n"
                  << result.out << "\nstderr:\n"
                  << result.err;
  }
  return result;
}

}  // namespace

RunResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  return run(program, "", args, options);
}

RunResult runGantrix(const std::vector<std::string>& args, const RunOptions& options) {
  return run(gantrixBinary(), "gantrix", args, options);
}

}  // namespace gantrix::e2e
