#pragma once

#include "console/terminal/WrappedConsole.h"

namespace console::routines {

class LogoutRoutine {
 public:
  explicit LogoutRoutine(WrappedConsole& console);
  // Clears the screen and asks whether to exit; true only for the answer "Y" or "y". Raises
  // EndOfInputException when input ends at the question.
  bool execute();

 private:
  WrappedConsole& console_;
};

}  // namespace console::routines
