/*
 * Digs the errno out of an error's nested cause and words the result for test messages.
 */
#include "support/RaisedError.h"

#include <cstring>
#include <exception>
#include <system_error>

namespace console::test {

int causeOf(const std::exception& error) {
  const auto* nested = dynamic_cast<const std::nested_exception*>(&error);
  if (nested == nullptr || nested->nested_ptr() == nullptr) return 0;
  try {
    // A stored exception shows its type only when rethrown; anything but a system_error falls
    // through to -1.
    nested->rethrow_nested();
  } catch (const std::system_error& cause) {
    return cause.code().value();
  } catch (...) {
  }
  return -1;
}

void PrintTo(const RaisedError& error, std::ostream* out) {
  *out << '"' << error.message << "\" caused by ";
  if (error.cause > 0) {
    *out << std::strerror(error.cause) << " (" << error.cause << ')';
  } else {
    *out << (error.cause == 0 ? "nothing" : "no system error");
  }
}

}  // namespace console::test
