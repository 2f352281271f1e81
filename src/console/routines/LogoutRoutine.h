#pragma once

#include "console/WrappedConsole.h"

namespace console::routines {

class LogoutRoutine {
 public:
  explicit LogoutRoutine(WrappedConsole& console);
  // True when the administrator confirmed the exit.
  bool execute();

 private:
  WrappedConsole& console_;
};

}  // namespace console::routines
