#pragma once

#include <stdexcept>

namespace console {

// Raised when standard input or standard output is not a terminal.
class ConsoleUnavailableException : public std::runtime_error {
 public:
  ConsoleUnavailableException();
};

}  // namespace console
