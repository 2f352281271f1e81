#pragma once

#include <optional>
#include <string>

#include "console/system/ApplianceService.h"
#include "console/terminal/WrappedConsole.h"

namespace console::routines {

// The console's top level: the first-run flow when the marker says the first run is not done,
// then the information screen and main menu, over and over, until the exit is confirmed.
class MainRoutine {
 public:
  // The product word in art (six rows of 35 characters), then the product name. Printed as a
  // format text, so it holds no percent sign.
  static constexpr const char* BANNER =
      "_____                              \n"
      "   /   __    _       __    __   __ \n"
      "  /   /  \\ |/  |  | /  |  |  \\ /__\\\n"
      " /    |  | |   \\  / |  |  |  | |   \n"
      "/____ \\__/ |    \\/  \\__|, |  | \\__ \n"
      "                                   \n"
      "Zorvane Managed";

  MainRoutine(WrappedConsole& console, ApplianceService& service);

  // Runs until the exit is confirmed. Raises EndOfInputException when input ends at the menu
  // prompt or in the first-run flow (the marker then stays unwritten); catches nothing else.
  void execute();

 private:
  // The menu entries: three numbers shown, four words that are not.
  enum class Action {
    configureNetwork,
    changePassword,
    logout,
    sshOn,
    sshOff,
    sshStatus,
    userAccountLockRemove
  };

  // Welcome screen, a pause and the password routine, then the marker written with "1".
  void runFirstRun();
  // The banner, the panel address and the eth0 settings; does not clear the screen.
  void printInfo();
  // Prints the menu, reads entries until one is valid and runs its action. True only when the
  // exit was confirmed. End of input inside the action ends it and gives false; end of input at
  // the prompt passes on.
  bool readCommand();
  // The action an entry names, or none for an invalid entry.
  static std::optional<Action> actionFor(const std::string& entry);
  // Constructs the action's routine and runs it; gives the exit routine's answer, else false.
  bool run(Action action);

  WrappedConsole& console_;
  ApplianceService& service_;
};

}  // namespace console::routines
