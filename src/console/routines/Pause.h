#pragma once

#include "console/WrappedConsole.h"

namespace console::routines {

// The pause that ends most routines: an empty line, "Press enter to continue...", then one
// line read and ignored.
void pause(WrappedConsole& console);

}  // namespace console::routines
