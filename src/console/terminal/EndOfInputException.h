#pragma once

#include <stdexcept>

namespace console {

// Raised by every read once terminal input has ended: "End of input reached."
class EndOfInputException : public std::runtime_error {
 public:
  EndOfInputException();
};

}  // namespace console
