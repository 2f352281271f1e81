/*
 * Runs one child at a time on a pseudo-terminal and plays the person in front of it. start forks
 * the child, and startFunction and startProgram supply what it does. send types through master_,
 * readSome gathers what comes back in output_, and matched_ marks how far readUntil and drain have
 * handed it out. The parent keeps slave_ open as well, to read and change the terminal's settings.
 * A child must be ended by wait or killChild before the next start.
 */
#include "support/PseudoTerminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "support/Files.h"

namespace console::test {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void throwSystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Carries on after a partial write and gives up silently on an error. The parent types with it,
// and the child reports its failures with it.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Never negative, because poll would take a negative timeout as waiting forever. Less than a
// millisecond left counts as 0, which callers treat as expired.
std::chrono::milliseconds remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

std::string variableName(const std::string& assignment) {
  return assignment.substr(0, assignment.find('='));
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  winsize size{};
  // A fixed size keeps the layout of programs that ask for it the same wherever the tests run.
  size.ws_row = 24;
  size.ws_col = 80;
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throwSystemError("openpty");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
  killChild();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  if (!redirectPath_.empty()) ::unlink(redirectPath_.c_str());
}

void PseudoTerminal::killChild() noexcept {
  // Once a child is reaped its number may go to another process, so it must not be signalled
  // again.
  if (!running_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  running_ = false;
}

void PseudoTerminal::start(const std::function<void()>& inChild, Redirect redirect,
                           const std::string& errPath) {
  if (running_) throw std::logic_error("the child of this terminal is still running");
  int inputPipe[2] = {-1, -1};
  if (redirect == Redirect::stdinPipe && ::pipe(inputPipe) != 0) throwSystemError("pipe");
  int redirected = -1;
  if (redirect == Redirect::stdoutFile || redirect == Redirect::stderrFile) {
    // The file is made once and reused; O_TRUNC below empties it, so redirectedOutput shows only
    // the latest redirected run.
    if (redirectPath_.empty()) {
      std::string path = ::testing::TempDir() + "pty-redirect-XXXXXX";
      const int fd = ::mkstemp(path.data());
      if (fd < 0) throwSystemError("mkstemp");
      ::close(fd);
      redirectPath_ = path;
    }
    redirected = ::open(redirectPath_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  } else if (!errPath.empty()) {
    redirected = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  if ((redirect != Redirect::none && redirect != Redirect::stdinPipe) || !errPath.empty()) {
    if (redirected < 0) throwSystemError("open the redirection file");
  }

  const pid_t pid = ::fork();
  if (pid < 0) throwSystemError("fork");
  // The child needs a session of its own before it can take the terminal as its controlling one.
  // That is what lets typed keys such as Ctrl-C reach it as signals.
  if (pid == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    const int in = redirect == Redirect::stdinPipe ? inputPipe[0] : slave_;
    const int out = redirect == Redirect::stdoutFile ? redirected : slave_;
    const int err = redirect == Redirect::stderrFile || !errPath.empty() ? redirected : slave_;
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    // The originals are no longer needed after the copies. A master_ left open here would also
    // keep the terminal alive after hangUp. The comparison spares the standard streams and skips
    // -1.
    for (const int fd : {inputPipe[0], inputPipe[1], redirected, slave_, master_}) {
      if (fd > STDERR_FILENO) ::close(fd);
    }
    inChild();
    ::_exit(126);  // not reached
  }
  pid_ = pid;
  running_ = true;
  // With both pipe ends closed here and the writing end closed in the child, a child started with
  // stdinPipe reads end of input at once.
  for (const int fd : {inputPipe[0], inputPipe[1], redirected}) {
    if (fd >= 0) ::close(fd);
  }
}

void PseudoTerminal::startFunction(std::function<int()> body, Redirect redirect) {
  start(
      [&body] {
        // The exit status when body throws, distinct from the 127 of a program that could not be
        // run. The child leaves by _exit, which does not flush stdio buffers, so body must flush
        // what it wants seen.
        int result = 125;
        try {
          result = body();
        } catch (const std::exception& error) {
          writeAll(STDERR_FILENO, std::string("uncaught exception: ") + error.what() + "\n");
        } catch (...) {
          writeAll(STDERR_FILENO, "uncaught exception\n");
        }
        ::_exit(result);
      },
      redirect, "");
}

void PseudoTerminal::startProgram(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& extraEnv,
                                  const std::string& stderrPath) {
  if (argv.empty()) throw std::invalid_argument("startProgram needs a program");
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string assignment = *entry;
    bool replaced = false;
    // An inherited variable that extraEnv also names is left out, so the program gets one value:
    // PATH=/bin gives way to PATH=/x.
    for (const std::string& extra : extraEnv) {
      replaced = replaced || variableName(extra) == variableName(assignment);
    }
    if (!replaced) env.push_back(assignment);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  // Built before the fork: the child only execs.
  std::vector<std::string> argCopy = argv;
  // These pointers lead into argCopy and env, which must not change from here on.
  std::vector<char*> args;
  args.reserve(argCopy.size() + 1);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (std::string& arg : argCopy) args.push_back(arg.data());
  args.push_back(nullptr);
  for (std::string& assignment : env) envp.push_back(assignment.data());
  envp.push_back(nullptr);
  start(
      [&] {
        ::execvpe(args[0], args.data(), envp.data());
        // Reached only when execvpe failed, as it does not return on success. 127 is also what a
        // shell gives for a command it cannot find.
        const std::string message = "cannot run " + argCopy[0] + ": " + std::strerror(errno) + "\n";
        writeAll(STDERR_FILENO, message);
        ::_exit(127);
      },
      Redirect::none, stderrPath);
}

void PseudoTerminal::send(std::string_view bytes) { writeAll(master_, bytes); }

void PseudoTerminal::hangUp() {
  // Closing the master side hangs up the terminal, which the kernel reports to the child's session
  // with SIGHUP. The -1 keeps readSome and the destructor off the closed descriptor.
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

// True means that reading again may bring more, either after data or after an interruption; false
// means that nothing came in time or the other side has ended.
bool PseudoTerminal::readSome(std::chrono::milliseconds timeout) {
  if (master_ < 0) {  // hung up: only the wait goes on
    std::this_thread::sleep_for(timeout);
    return false;
  }
  pollfd ready{master_, POLLIN, 0};
  const int count = ::poll(&ready, 1, static_cast<int>(timeout.count()));
  if (count < 0) {
    if (errno == EINTR) return true;
    throwSystemError("poll");
  }
  if (count == 0) return false;
  char chunk[4096];
  const ssize_t got = ::read(master_, chunk, sizeof chunk);
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return true;
    if (errno == EIO) return false;  // no slave side left
    throwSystemError("read from the pseudo-terminal");
  }
  if (got == 0) return false;
  output_.append(chunk, static_cast<std::size_t>(got));
  return true;
}

std::string PseudoTerminal::readUntil(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The search starts again at matched_ each time, so a text split between two reads is found,
    // and output already handed out is not matched twice.
    const std::size_t found = output_.find(text, matched_);
    if (found != std::string::npos) {
      const std::size_t end = found + text.size();
      // Waiting for ": " in "Name: Bob" returns "Name: " and leaves "Bob" for the next call.
      std::string part = output_.substr(matched_, end - matched_);
      matched_ = end;
      return part;
    }
    const auto left = remaining(deadline);
    // Checked after the search, so text that has already been read is found even with a timeout of
    // 0.
    if (left.count() == 0) {
      throw std::runtime_error("timed out waiting for \"" + std::string(text) +
                               "\"; output so far:\n" + output_);
    }
    readSome(left);
  }
}

std::string PseudoTerminal::drain(std::chrono::milliseconds quiet) {
  // The quiet time starts afresh after each read, so this lasts as long as the child keeps
  // printing.
  while (readSome(quiet)) {
  }
  std::string part = output_.substr(matched_);
  matched_ = output_.size();
  return part;
}

int PseudoTerminal::wait(std::chrono::milliseconds timeout) {
  if (!running_) throw std::logic_error("no child is running on this terminal");
  const auto deadline = Clock::now() + timeout;
  int status = 0;
  for (;;) {
    // Polled in turn with short reads: a child that fills the terminal's buffer would block until
    // someone reads, and a plain wait would never return.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) throwSystemError("waitpid");
    if (remaining(deadline).count() == 0) {
      // Killed and reaped before the throw, so the terminal can start another child.
      killChild();
      throw std::runtime_error("timed out waiting for the child to end; output so far:\n" +
                               output_);
    }
    readSome(std::chrono::milliseconds(20));
  }
  // Cleared before the last reads, which may throw; the destructor would otherwise signal a child
  // already reaped.
  running_ = false;
  // The terminal hands the child's last output over asynchronously.
  while (readSome(std::chrono::milliseconds(50))) {
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

termios PseudoTerminal::attributes() const {
  // The settings belong to the terminal, not to a descriptor, so changes made by the child are
  // seen here.
  termios settings{};
  if (::tcgetattr(slave_, &settings) != 0) throwSystemError("tcgetattr");
  return settings;
}

void PseudoTerminal::setAttributes(const termios& settings) {
  if (::tcsetattr(slave_, TCSANOW, &settings) != 0) throwSystemError("tcsetattr");
}

bool PseudoTerminal::echoOn() const { return (attributes().c_lflag & ECHO) != 0; }

void PseudoTerminal::setEcho(bool on) {
  termios settings = attributes();
  if (on) {
    settings.c_lflag |= ECHO;
  } else {
    // Only this bit changes; the other settings are written back as they were read.
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  }
  setAttributes(settings);
}

void PseudoTerminal::setOutputProcessing(bool on) {
  termios settings = attributes();
  if (on) {
    // With output processing on, the terminal may turn a line feed into "\r\n"; with it off,
    // output arrives byte for byte.
    settings.c_oflag |= OPOST;
  } else {
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  }
  setAttributes(settings);
}

std::string PseudoTerminal::redirectedOutput() const {
  // Empty until a child has been started with its output or error sent to the file.
  if (redirectPath_.empty()) return {};
  return readFile(redirectPath_);
}

}  // namespace console::test
