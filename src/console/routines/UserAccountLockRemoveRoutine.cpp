#include "console/routines/UserAccountLockRemoveRoutine.h"

#include <stdexcept>

namespace console::routines {

UserAccountLockRemoveRoutine::UserAccountLockRemoveRoutine(WrappedConsole& console,
                                                           ApplianceService& service)
    : console_(console), service_(service) {}

void UserAccountLockRemoveRoutine::execute() { throw std::logic_error("not built yet"); }

}  // namespace console::routines
