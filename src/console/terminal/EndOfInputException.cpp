/*
 * Supplies the one fixed message that every thrower of this exception shares.
 */
#include "console/terminal/EndOfInputException.h"

namespace console {

EndOfInputException::EndOfInputException() : std::runtime_error("End of input reached.") {}

}  // namespace console
