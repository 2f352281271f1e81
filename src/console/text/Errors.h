#pragma once

#include <exception>
#include <string>

namespace console {

// The generic run-time error is std::runtime_error; its cause is attached with
// std::throw_with_nested. This raises `message` with the operating system's error
// `errorNumber` (a std::system_error) as the cause.
[[noreturn]] void throwWithSystemCause(const std::string& message, int errorNumber);

// Raises the operating system's current error (errno) as a std::system_error.
[[noreturn]] void throwErrno();

// Raises `message` with the exception being handled as its cause; call inside a catch block.
[[noreturn]] void throwWithCurrentCause(const std::string& message);

// The report of an error that nothing handles: its message, then each cause's message, one a
// line, every line ended by "\n".
std::string describeError(const std::exception& error);

}  // namespace console
