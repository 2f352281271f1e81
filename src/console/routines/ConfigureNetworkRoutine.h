#pragma once

#include <optional>
#include <string>

#include "console/system/ApplianceService.h"
#include "console/terminal/WrappedConsole.h"

namespace console::routines {

// The wizard that sets the static IPv4 configuration of eth0: it asks the five values,
// offering the file's current ones as defaults, shows a summary, and then saves (rewrites the
// file and restarts the interface), starts over or leaves. Only the save changes anything.
class ConfigureNetworkRoutine {
 public:
  // Reads the five current values from the interface file (missing keys give "0.0.0.0", or ""
  // for DNS 2). Throws whatever NetworkConfigUtil::get throws.
  ConfigureNetworkRoutine(WrappedConsole& console, ApplianceService& service);

  // Runs the wizard once. EndOfInputException and the gateway's errors pass out unchanged.
  void execute();

 private:
  // What the steps return. readNetworkConfigs gives kSave when all five values are set and
  // kLeave when "exit" was typed; the confirmations give all three in their own sense.
  static constexpr int kSave = 0;
  static constexpr int kStartOver = 1;
  static constexpr int kLeave = 2;

  // Prints the wizard's title and how to answer.
  void printInstructions();
  // Asks the five values into the new fields: kSave, or kLeave on "exit".
  int readNetworkConfigs();
  // One question: the answer, the current value for a blank one, or no value on "exit".
  // Anything else is refused and the same question asked again.
  std::optional<std::string> askValue(const std::string& prompt, const std::string& currentValue);
  // Shows the new values and asks whether to save (kSave), start over or leave.
  int readConfirmChanges();
  // After "exit": kLeave when it is typed again exactly, else kStartOver.
  int readConfirmExit();
  // Writes the file with the new values, then restarts eth0 whatever the commands report.
  void applyChanges();

  WrappedConsole& console_;
  ApplianceService& service_;
  std::string ipAddress_;
  std::string netmask_;
  std::string gateway_;
  std::string dns1_;
  std::string dns2_;
  std::string newIpAddress_;
  std::string newNetmask_;
  std::string newGateway_;
  std::string newDns1_;
  std::string newDns2_;
};

}  // namespace console::routines
