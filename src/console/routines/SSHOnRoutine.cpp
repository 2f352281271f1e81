#include "console/routines/SSHOnRoutine.h"

#include <stdexcept>

namespace console::routines {

SSHOnRoutine::SSHOnRoutine(WrappedConsole& console, ApplianceService& service)
    : console_(console), service_(service) {}

void SSHOnRoutine::execute() { throw std::logic_error("not built yet"); }

}  // namespace console::routines
