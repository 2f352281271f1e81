/*
 * Drives the console: a first-run password step when the marker file does not hold "1", then a
 * menu that repeats until the administrator confirms the exit. Each turn prints the network
 * values, maps one entry to an Action and runs the matching routine, built afresh for that turn.
 * The boolean from run() travels back through readCommand() to the loop in execute(), where true
 * ends it.
 */
#include "console/routines/MainRoutine.h"

#include "console/config/NetworkConfigUtil.h"
#include "console/routines/ChangePasswordRoutine.h"
#include "console/routines/ConfigureNetworkRoutine.h"
#include "console/routines/LogoutRoutine.h"
#include "console/routines/Prompts.h"
#include "console/routines/SSHOffRoutine.h"
#include "console/routines/SSHOnRoutine.h"
#include "console/routines/SSHStatusRoutine.h"
#include "console/routines/UserAccountLockRemoveRoutine.h"
#include "console/system/AppliancePaths.h"
#include "console/terminal/EndOfInputException.h"

namespace console::routines {
namespace {

constexpr const char* kNotConfigured = "NETWORK NOT CONFIGURED";
constexpr const char* kPrompt = "Enter an option: ";

}  // namespace

MainRoutine::MainRoutine(WrappedConsole& console, ApplianceService& service)
    : console_(console), service_(service) {}

void MainRoutine::execute() {
  if (service_.readFromFile(AppliancePaths::kMarkerFile) != "1") runFirstRun();
  // The screen is rebuilt on each turn and the values are read again, so a configuration just
  // saved shows up at once.
  do {
    console_.clearScreen();
    printInfo();
  } while (!readCommand());
}

void MainRoutine::runFirstRun() {
  console_.clearScreen();
  console_.println(BANNER);
  console_.println("");
  console_.println("****** Welcome to Zorvane Managed ******");
  console_.println("");
  console_.println("Start by setting the zorvane-user password. %s",
                   {"Press enter to continue..."});
  static_cast<void>(console_.readLine());
  // An exception from the routine, such as a failed password change or the end of input, skips the
  // write below, so the marker stays unset and the next start runs this step again.
  ChangePasswordRoutine(console_, service_).execute();
  // Reached whatever the routine did, also without a change: the first run is over.
  service_.writeToFile(AppliancePaths::kMarkerFile, "1");
}

void MainRoutine::printInfo() {
  const auto address = NetworkConfigUtil::get(service_, "IPADDR", std::nullopt);
  const std::string panel = address ? "https://" + *address + ":8443" : kNotConfigured;
  const auto read = [this](const char* key) {
    return NetworkConfigUtil::get(service_, key, kNotConfigured).value_or(kNotConfigured);
  };
  const std::string ipAddress = read("IPADDR");
  const std::string netmask = read("NETMASK");
  const std::string gateway = read("GATEWAY");
  const std::string dns1 = read("DNS1");
  const std::string dns2 = read("DNS2");

  console_.println(BANNER);
  console_.println("");
  console_.println("Administration Panel URL:    %s", {panel});
  console_.println("IP Address:                  %s", {ipAddress});
  console_.println("Subnet Mask:                 %s", {netmask});
  console_.println("Gateway IP Address:          %s", {gateway});
  console_.println("DNS 1:                       %s", {dns1});
  console_.println("DNS 2:                       %s", {dns2});
  console_.println("");
}

bool MainRoutine::readCommand() {
  console_.println("1) Configure Network");
  console_.println("2) Reset zorvane-user password");
  console_.println("3) Exit");
  console_.println("");
  // The menu's own questions stand outside the try block below: input that ends here leaves
  // execute() with the exception, while input that ends inside a routine only brings the menu
  // back. Other exceptions from a routine pass out as well.
  auto action = actionFor(console_.readLine(kPrompt));
  while (!action) {
    console_.println("Invalid entry, please try again..");
    action = actionFor(console_.readLine(kPrompt));
  }
  try {
    return run(*action);
  } catch (const EndOfInputException&) {
    return false;  // ends the action only; the menu is shown again
  }
}

std::optional<MainRoutine::Action> MainRoutine::actionFor(const std::string& entry) {
  // Numbers are settled first, and one outside 1 to 3 is refused without trying the words. The
  // words below are accepted although the menu does not list them, and they must match exactly,
  // including case.
  if (const auto number = parseNumberedChoice(entry, true)) {
    switch (*number) {
      case 1:
        return Action::configureNetwork;
      case 2:
        return Action::changePassword;
      case 3:
        return Action::logout;
      default:
        return std::nullopt;
    }
  }
  if (entry == "ssh-service-on") return Action::sshOn;
  if (entry == "ssh-service-off") return Action::sshOff;
  if (entry == "ssh-service-status") return Action::sshStatus;
  if (entry == "zorvane-user-account-lock-remove") return Action::userAccountLockRemove;
  return std::nullopt;
}

// Only the logout can give true and so end the menu; the other actions give false however their
// routine went, and the menu is drawn again.
bool MainRoutine::run(Action action) {
  switch (action) {
    case Action::configureNetwork:
      ConfigureNetworkRoutine(console_, service_).execute();
      return false;
    case Action::changePassword:
      ChangePasswordRoutine(console_, service_).execute();
      return false;
    case Action::logout:
      return LogoutRoutine(console_).execute();
    case Action::sshOn:
      SSHOnRoutine(console_, service_).execute();
      return false;
    case Action::sshOff:
      SSHOffRoutine(console_, service_).execute();
      return false;
    case Action::sshStatus:
      SSHStatusRoutine(console_, service_).execute();
      return false;
    case Action::userAccountLockRemove:
      UserAccountLockRemoveRoutine(console_, service_).execute();
      return false;
  }
  return false;
}

}  // namespace console::routines
