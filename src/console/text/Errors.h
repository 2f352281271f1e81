#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <system_error>

namespace console {

// The generic run-time error is std::runtime_error; its cause is attached with
// std::throw_with_nested. This raises `message` with the operating system's error
// `errorNumber` (a std::system_error) as the cause.
[[noreturn]] void throwWithSystemCause(const std::string& message, int errorNumber);

// The operating system's error `errorNumber`, reported by `call` on `subject` (the file or
// program it was about): what() reads "call subject: description", for example
// "open /etc/hosts: No such file or directory".
std::system_error systemError(int errorNumber, std::string_view call, std::string_view subject);

// Raises the operating system's current error (errno) as systemError does.
[[noreturn]] void throwErrno(std::string_view call, std::string_view subject);

// Raises `message` with the exception being handled as its cause; call inside a catch block.
[[noreturn]] void throwWithCurrentCause(const std::string& message);

// The report of an error that nothing handles: its message, then each cause's message, one a
// line, every line ended by "\n".
std::string describeError(const std::exception& error);

}  // namespace console
