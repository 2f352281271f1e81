/*
 * Gives the exception its fixed message, so a thrower passes no text.
 */
#include "console/terminal/ConsoleUnavailableException.h"

namespace console {

ConsoleUnavailableException::ConsoleUnavailableException()
    : std::runtime_error("setup must be run from an interactive terminal.") {}

}  // namespace console
