#pragma once

#include <string>

namespace console::routines {

// The yes test of every "(Y/N) [N]: " question: the whole answer is "Y" or "y".
bool isYes(const std::string& answer);

}  // namespace console::routines
