#include "console/routines/LogoutRoutine.h"

#include <stdexcept>

namespace console::routines {

LogoutRoutine::LogoutRoutine(WrappedConsole& console) : console_(console) {}

bool LogoutRoutine::execute() { throw std::logic_error("not built yet"); }

}  // namespace console::routines
