#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "console/text/Errors.h"

namespace console::test {

// An error as the tests compare it: its message and the errno of the std::system_error
// nested in it as its cause. With errorRaisedBy it is the one way to check an error:
//   EXPECT_EQ(errorRaisedBy([&] { run(); }), (RaisedError{"Error reading from file", ENOENT}));
struct RaisedError {
  std::string message;
  int cause = 0;  // 0: no cause; -1: a cause that is no std::system_error

  bool operator==(const RaisedError&) const = default;
};

// The errno of the std::system_error nested in `error`, as RaisedError::cause tells it.
int causeOf(const std::exception& error);

// Runs `action`; returns the error of type `Error` it raised, or nothing when it returned.
// An error of any other type passes through and fails the test as unexpected.
template <typename Error = std::runtime_error>
std::optional<RaisedError> errorRaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return RaisedError{error.what(), causeOf(error)};
  }
  return std::nullopt;
}

// Runs `action`; returns the report of the error of type `Error` it raised, as the console
// writes it on standard error (its message, then each cause's, a line each), or nothing when it
// returned. For what the administrator reads, such as the file or program a cause names:
//   EXPECT_EQ(reportRaisedBy([&] { read(); }), "Error reading from file\nopen /x: ...\n");
template <typename Error = std::runtime_error>
std::optional<std::string> reportRaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return describeError(error);
  }
  return std::nullopt;
}

// GoogleTest looks this name up to show an error in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const RaisedError& error, std::ostream* out);

}  // namespace console::test
