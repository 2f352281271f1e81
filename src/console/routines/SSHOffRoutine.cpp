/*
 * Binds the stop texts and command line to the shared switch, which asks the question and decides
 * whether the command runs.
 */
#include "console/routines/SSHOffRoutine.h"

#include "console/routines/SSHServiceSwitch.h"

namespace console::routines {
namespace {

constexpr SSHServiceSwitch kSwitch{"Turn SSH off. Are you sure (Y/N) [N]: ", "Turning off SSH...",
                                   "sudo /usr/bin/systemctl stop sshd"};

}  // namespace

SSHOffRoutine::SSHOffRoutine(WrappedConsole& console, ApplianceService& service)
    : console_(console), service_(service) {}

void SSHOffRoutine::execute() {
  // The lambda defers the stop until the switch has a yes.
  kSwitch.run(console_, [this] { disableSSH(); });
}

void SSHOffRoutine::disableSSH() { kSwitch.runCommand(service_); }

}  // namespace console::routines
