/*
 * Leads the administrator through five address questions, a summary and a save. The answers gather
 * in a second set of fields beside the values read at construction, so the defaults stay as they
 * were through any number of start-overs. Each step returns one of three codes, and the loop in
 * execute() turns on these: save writes the file and restarts the interface, leave ends the
 * wizard, and start over goes round again.
 */
#include "console/routines/ConfigureNetworkRoutine.h"

#include <regex>

#include "console/config/NetworkConfigUtil.h"
#include "console/routines/Prompts.h"

namespace console::routines {
namespace {

constexpr const char* kInvalidEntry = "Invalid entry, please try again..";

// A dotted-quad IPv4 address, each group 0 to 255 with leading zeros allowed. Built once per
// process: every answer of every run is tested against it.
const std::regex& ipPattern() {
  static const std::regex pattern(
      R"(^(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$)",
      std::regex::ECMAScript);
  return pattern;
}

bool isBlank(const std::string& answer) {
  // An empty answer counts as blank too, since the search finds nothing in it.
  return answer.find_first_not_of(" \t\n\v\f\r") == std::string::npos;
}

std::string currentValue(ApplianceService& service, const char* key, const char* defaultValue) {
  return NetworkConfigUtil::get(service, key, std::string(defaultValue)).value_or(defaultValue);
}

}  // namespace

// The five reads go through service_, so that member must stay declared before the strings:
// members are initialised in the order of their declaration.
ConfigureNetworkRoutine::ConfigureNetworkRoutine(WrappedConsole& console, ApplianceService& service)
    : console_(console),
      service_(service),
      ipAddress_(currentValue(service_, "IPADDR", "0.0.0.0")),
      netmask_(currentValue(service_, "NETMASK", "0.0.0.0")),
      gateway_(currentValue(service_, "GATEWAY", "0.0.0.0")),
      dns1_(currentValue(service_, "DNS1", "0.0.0.0")),
      dns2_(currentValue(service_, "DNS2", "")) {}

void ConfigureNetworkRoutine::execute() {
  console_.clearScreen();
  printInstructions();
  for (;;) {
    // Leaving the questions leads to the exit confirmation, which can give kLeave or kStartOver; a
    // full set of answers leads to the summary, the one place kSave can come from at this point.
    const int code = readNetworkConfigs() == kLeave ? readConfirmExit() : readConfirmChanges();
    if (code == kSave) {
      applyChanges();
      return;
    }
    if (code == kLeave) return;
    // A start-over asks again below what is on the screen, with the construction's defaults.
  }
}

void ConfigureNetworkRoutine::printInstructions() {
  console_.println("Configure Network");
  console_.println("");
  console_.println("Leaving answer blank uses default value shown in [].");
  console_.println("Type 'exit' at anytime to exit the wizard.");
  console_.println("");
}

int ConfigureNetworkRoutine::readNetworkConfigs() {
  // The rows refer to the members themselves, so an answer lands in its field at once and the row
  // order is the order of asking. An "exit" at the third question leaves the first two new fields
  // already overwritten, but saving needs a complete later pass, which sets all five again.
  const struct {
    const char* prompt;
    const std::string& current;
    std::string& answer;
  } questions[] = {
      {"Enter the IP Address [%s]: ", ipAddress_, newIpAddress_},
      {"Enter the Subnet Mask [%s]: ", netmask_, newNetmask_},
      {"Enter the Gateway [%s]: ", gateway_, newGateway_},
      {"Enter the DNS 1 [%s]: ", dns1_, newDns1_},
      {"Enter the DNS 2 (optional) [%s]: ", dns2_, newDns2_},
  };
  for (const auto& question : questions) {
    auto answer = askValue(question.prompt, question.current);
    if (!answer) return kLeave;
    question.answer = std::move(*answer);
  }
  return kSave;
}

std::optional<std::string> ConfigureNetworkRoutine::askValue(const std::string& prompt,
                                                             const std::string& currentValue) {
  for (;;) {
    std::string answer = console_.readLine(prompt, {currentValue});
    // The default is taken untested: it is what the file holds now.
    if (isBlank(answer)) return currentValue;
    // Only the exact word leaves: "EXIT" or "exit " with a trailing blank goes on to the address
    // test and is refused there.
    if (answer == "exit") return std::nullopt;
    if (std::regex_match(answer, ipPattern())) return answer;
    console_.println(kInvalidEntry);
  }
}

int ConfigureNetworkRoutine::readConfirmChanges() {
  console_.println("");
  console_.println("Network configuration summary:");
  console_.println("");
  // Labels and blanks fill 24 columns, so that every value starts in column 25.
  console_.println("IP Address:             %s", {newIpAddress_});
  console_.println("Subnet Mask:            %s", {newNetmask_});
  console_.println("Gateway IP Address:     %s", {newGateway_});
  console_.println("DNS 1:                  %s", {newDns1_});
  console_.println("DNS 2:                  %s", {newDns2_});
  console_.println("");
  console_.println("Is this correct?");
  console_.println("");
  console_.println("1) Yes");
  console_.println("2) No, start over");
  console_.println("3) Exit without saving");
  console_.println("");
  for (;;) {
    // An entry that yields no number compares unequal to 1, 2 and 3, so it ends at the
    // invalid-entry message like a number out of range, and only the question is repeated, not the
    // summary.
    const auto choice = parseNumberedChoice(console_.readLine("Enter an option: "),
                                            /*allowMinusSign=*/false);
    if (choice == 1) return kSave;
    if (choice == 2) {
      console_.println("Starting Network Configuration over...");
      pause(console_);
      return kStartOver;
    }
    if (choice == 3) {
      console_.println("Exiting Network Configuration without saving...");
      pause(console_);
      return kLeave;
    }
    console_.println(kInvalidEntry);
  }
}

int ConfigureNetworkRoutine::readConfirmExit() {
  if (console_.readLine("Please re-type exit to confirm: ") == "exit") {
    console_.println("Exiting Network Configuration");
    pause(console_);
    return kLeave;
  }
  console_.println("Invalid entry, restarting Network Configuration...");
  return kStartOver;
}

void ConfigureNetworkRoutine::applyChanges() {
  // The file is written before the interface goes down and up, so that ifup brings it up with the
  // new values. Should the write throw, eth0 is left running untouched.
  NetworkConfigUtil::set(service_, newIpAddress_, newNetmask_, newGateway_, newDns1_, newDns2_);
  // Their output and status are not looked at: the new file stands either way.
  static_cast<void>(service_.runCommand("sudo /usr/sbin/ifdown eth0", {}));
  static_cast<void>(service_.runCommand("sudo /usr/sbin/ifup eth0", {}));
  console_.println("");
  console_.println("Network configuration updated");
  pause(console_);
}

}  // namespace console::routines
