/*
 * Builds nested exceptions and flattens them into text. The throwing helpers meet in
 * throwWithCurrentCause, and describeError walks the chain back from the outermost message to the
 * innermost cause.
 */
#include "console/text/Errors.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace console {

void throwWithSystemCause(const std::string& message, int errorNumber) {
  try {
    // Thrown only to be caught at once: std::throw_with_nested captures the exception being
    // handled.
    throw std::system_error(errorNumber, std::generic_category());
  } catch (...) {
    throwWithCurrentCause(message);
  }
}

std::system_error systemError(int errorNumber, std::string_view call, std::string_view subject) {
  std::string context(call);
  context += ' ';
  context += subject;
  return {errorNumber, std::generic_category(), context};
}

void throwErrno(std::string_view call, std::string_view subject) {
  // Taken first: building the text may allocate, and an allocation may change errno.
  const int errorNumber = errno;
  throw systemError(errorNumber, call, subject);
}

void throwWithCurrentCause(const std::string& message) {
  // Outside a catch block the nested cause would be null, and describeError's rethrow would then
  // call std::terminate.
  std::throw_with_nested(std::runtime_error(message));
}

std::string describeError(const std::exception& error) {
  std::string report = std::string(error.what()) + "\n";
  try {
    // Does nothing when there is no cause, which ends the recursion.
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    report += describeError(cause);
  } catch (...) {
    report += "unknown error\n";
  }
  return report;
}

}  // namespace console
