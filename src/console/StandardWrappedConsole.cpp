/*
 * The constructor throws std::logic_error, so no object comes into being and the member functions,
 * which print nothing and return empty values, cannot be called on one.
 */
#include "console/StandardWrappedConsole.h"

#include <stdexcept>

namespace console {

StandardWrappedConsole::StandardWrappedConsole() { throw std::logic_error("not built yet"); }
void StandardWrappedConsole::clearScreen() {}
void StandardWrappedConsole::print(const std::string&, const Args&) {}
void StandardWrappedConsole::println(const std::string&, const Args&) {}
std::string StandardWrappedConsole::readLine() { return {}; }
std::string StandardWrappedConsole::readLine(const std::string&, const Args&) { return {}; }
PasswordEntry StandardWrappedConsole::readPassword(const std::string&, const Args&) { return {}; }

}  // namespace console
