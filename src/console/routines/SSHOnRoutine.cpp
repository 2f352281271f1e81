/*
 * Supplies the start texts and command line to the shared switch, which holds the whole dialogue.
 */
#include "console/routines/SSHOnRoutine.h"

#include "console/routines/SSHServiceSwitch.h"

namespace console::routines {
namespace {

constexpr SSHServiceSwitch kSwitch{"Turn SSH on. Are you sure (Y/N) [N]: ", "Turning on SSH...",
                                   "sudo /usr/bin/systemctl start sshd"};

}  // namespace

SSHOnRoutine::SSHOnRoutine(WrappedConsole& console, ApplianceService& service)
    : console_(console), service_(service) {}

void SSHOnRoutine::execute() {
  // The switch calls the lambda only during this call, so the captured `this` outlives it.
  kSwitch.run(console_, [this] { enableSSH(); });
}

void SSHOnRoutine::enableSSH() { kSwitch.runCommand(service_); }

}  // namespace console::routines
