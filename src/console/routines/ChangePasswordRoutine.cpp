#include "console/routines/ChangePasswordRoutine.h"

#include <stdexcept>

namespace console::routines {

ChangePasswordRoutine::ChangePasswordRoutine(WrappedConsole& console, ApplianceService& service)
    : console_(console), service_(service) {}

void ChangePasswordRoutine::execute() { throw std::logic_error("not built yet"); }

}  // namespace console::routines
