#pragma once

#include "console/SecretBuffer.h"

namespace console {

// Splits what a terminal's input descriptor delivers into lines, whatever mode the terminal
// is in. Line ends are LF, CR and CR LF; an LF that arrives first after a line that ended in
// CR completes that line end. Bytes after a line end stay pending for the next line. A read
// that delivers characters without a line end (the end-of-file key after them) ends the line
// at once.
class TerminalLineReader {
 public:
  explicit TerminalLineReader(int fd) : fd_(fd) {}

  // Reads the next line into `line` (replacing what it held), without its line end, and
  // returns true. Returns false, with `line` empty, when input ends before any character of
  // the line; nothing of that is remembered. Throws std::system_error when reading fails.
  bool readLine(SecretBuffer& line);

 private:
  // Moves pending bytes into `line` up to the first line end, which it consumes. Returns
  // whether a line end was found.
  bool takePending(SecretBuffer& line);

  int fd_;
  SecretBuffer pending_;
  bool lineEndedInCr_ = false;
};

}  // namespace console
