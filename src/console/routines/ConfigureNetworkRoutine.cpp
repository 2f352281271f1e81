#include "console/routines/ConfigureNetworkRoutine.h"

#include <stdexcept>

namespace console::routines {

ConfigureNetworkRoutine::ConfigureNetworkRoutine(WrappedConsole& console, ApplianceService& service)
    : console_(console), service_(service) {}

void ConfigureNetworkRoutine::execute() { throw std::logic_error("not built yet"); }

}  // namespace console::routines
