#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace console::test {

// A real pseudo-terminal with a child process on its slave side, driven from the master side
// the way an administrator's terminal would: send keys, read what the screen receives. The
// child is a session leader with the slave as its controlling terminal and on its standard
// streams (unless redirected).
class PseudoTerminal {
 public:
  // Which of the child's standard streams are taken off the terminal.
  enum class Redirect {
    none,
    stdinPipe,   // standard input is a pipe whose writing end is closed (empty input)
    stdoutFile,  // standard output goes to a temporary file (see redirectedOutput)
    stderrFile,  // standard error goes to a temporary file (see redirectedOutput)
  };

  // Opens the pseudo-terminal (80 x 24) with the system's default settings. Throws
  // std::system_error on failure.
  PseudoTerminal();
  // Kills (SIGKILL) and reaps a child that still runs; closes every descriptor.
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Forks a child that runs `body` and ends with _exit(its result); an exception escaping
  // `body` is written to the child's standard error and ends it with 125.
  void startFunction(std::function<int()> body, Redirect redirect = Redirect::none);
  // Forks a child that runs `argv` (searched on PATH) with the current environment plus
  // `extraEnv` ("NAME=value", replacing a variable of that name); standard error goes to
  // `stderrPath` when given. A failed exec ends the child with 127.
  void startProgram(const std::vector<std::string>& argv,
                    const std::vector<std::string>& extraEnv = {},
                    const std::string& stderrPath = "");

  // Writes `bytes` to the master: what the keyboard would type.
  void send(std::string_view bytes);
  // Closes the master, as a terminal emulator that goes away does: the slave side is hung up.
  // Nothing is read or sent after this.
  void hangUp();
  // Waits until `text` appears in the output after the previous match and returns the
  // output from there up to and including `text`. Throws std::runtime_error, with the output
  // so far, on timeout.
  std::string readUntil(std::string_view text,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads until `quiet` passes with no output, then returns the output after the previous
  // match (or drain) and moves the match point to the end.
  std::string drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(200));
  // Everything read from the master so far.
  [[nodiscard]] const std::string& output() const { return output_; }

  // Waits for the child to end, reading the master meanwhile so that it never blocks, then
  // reads what it left behind. Returns its exit status, or 128 + the signal that killed it.
  // On timeout kills it and throws std::runtime_error with the output so far.
  int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // The terminal's ECHO flag.
  [[nodiscard]] bool echoOn() const;
  void setEcho(bool on);
  // Output processing (OPOST): on by default, turning "\n" into "\r\n". Switch it off before
  // starting the child to compare the bytes a program wrote exactly.
  void setOutputProcessing(bool on);
  // The terminal's whole settings, for tests that change its mode.
  [[nodiscard]] termios attributes() const;
  void setAttributes(const termios& settings);

  // The content of the file that a Redirect::stdoutFile or stderrFile child wrote.
  [[nodiscard]] std::string redirectedOutput() const;

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] int slave() const { return slave_; }
  [[nodiscard]] int master() const { return master_; }

 private:
  // Forks; in the child sets up the terminal and standard streams, then runs `inChild`,
  // which must not return.
  void start(const std::function<void()>& inChild, Redirect redirect, const std::string& errPath);
  // Reads what is available within `timeout`; returns false when nothing came.
  bool readSome(std::chrono::milliseconds timeout);
  void killChild() noexcept;

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool running_ = false;
  std::string output_;
  std::size_t matched_ = 0;
  std::string redirectPath_;
};

}  // namespace console::test
