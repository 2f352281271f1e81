#include "console/routines/SSHOffRoutine.h"

#include <stdexcept>

namespace console::routines {

SSHOffRoutine::SSHOffRoutine(WrappedConsole& console, ApplianceService& service)
    : console_(console), service_(service) {}

void SSHOffRoutine::execute() { throw std::logic_error("not built yet"); }

}  // namespace console::routines
