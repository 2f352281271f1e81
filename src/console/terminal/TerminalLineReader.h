#pragma once

#include "console/terminal/SecretBuffer.h"

namespace console {

// Splits what a terminal's input descriptor delivers into lines, whatever mode the terminal
// is in. Line ends are LF, CR and CR LF; an LF that arrives first after a line that ended in
// CR completes that line end. Bytes after a line end stay pending for the next line.
// Characters that end a read without a line end (the end-of-file key after them) are a line at
// once, also when a line end came before them in the same read.
class TerminalLineReader {
 public:
  explicit TerminalLineReader(int fd) : fd_(fd) {}

  // Reads the next line into `line` (replacing what it held), without its line end, and
  // returns true. Returns false, with `line` empty, when input ends before any character of
  // the line; nothing of that is remembered. A closed terminal (EIO) ends input as end of file
  // does; a non-blocking descriptor is waited on. Throws std::system_error when reading fails.
  bool readLine(SecretBuffer& line);

 private:
  // Moves pending bytes into `line` up to the first line end, which it consumes. Returns
  // whether a line end was found.
  bool takePending(SecretBuffer& line);

  int fd_;
  SecretBuffer pending_;
  // Whether the read that filled `pending_` filled the whole buffer, so that its last line
  // may go on in the next read; a shorter read ended with what the terminal had.
  bool pendingCutShort_ = false;
  bool lineEndedInCr_ = false;
};

}  // namespace console
