#include "console/routines/MainRoutine.h"

#include <stdexcept>

namespace console::routines {

MainRoutine::MainRoutine(WrappedConsole& console, ApplianceService& service)
    : console_(console), service_(service) {}

void MainRoutine::execute() { throw std::logic_error("not built yet"); }

}  // namespace console::routines
