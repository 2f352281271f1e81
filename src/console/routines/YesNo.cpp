/*
 * Compares the whole answer exactly, so "yes", "y " and an empty answer all count as no.
 */
#include "console/routines/YesNo.h"

namespace console::routines {

bool isYes(const std::string& answer) { return answer == "Y" || answer == "y"; }

}  // namespace console::routines
