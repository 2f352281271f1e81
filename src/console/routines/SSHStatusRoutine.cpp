#include "console/routines/SSHStatusRoutine.h"

#include <stdexcept>

namespace console::routines {

SSHStatusRoutine::SSHStatusRoutine(WrappedConsole& console, ApplianceService& service)
    : console_(console), service_(service) {}

void SSHStatusRoutine::execute() { throw std::logic_error("not built yet"); }

}  // namespace console::routines
