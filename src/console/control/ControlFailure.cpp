/*
 * Turns the ways an exchange can fail into one exception type. Each factory fixes a kind, an error
 * number and a description; message() later chooses the administrator's text from them, testing
 * the kind before it falls back on the description.
 */
#include "console/control/ControlFailure.h"

#include <cerrno>
#include <system_error>

namespace console {

namespace {

// The leading full stop closes the description it is appended to: "Reply too long" becomes "Reply
// too long. Please check the Zorvane Managed logs."
constexpr const char* kLogHint = ". Please check the Zorvane Managed logs.";

}  // namespace

ControlFailure::ControlFailure(Kind kind, int errorNumber, const std::string& description)
    : std::runtime_error(description), kind_(kind), errorNumber_(errorNumber) {}

ControlFailure ControlFailure::connectFailed(int errorNumber) {
  return {Kind::connect, errorNumber, std::system_category().message(errorNumber)};
}

// Kind::other keeps the number out of the choice in message(): ECONNREFUSED passed here gives the
// system's text with the log hint, not the advice to start the service.
ControlFailure ControlFailure::systemError(int errorNumber) {
  return {Kind::other, errorNumber, std::system_category().message(errorNumber)};
}

ControlFailure ControlFailure::timedOut() { return {Kind::timedOut, 0, ""}; }

ControlFailure ControlFailure::described(const std::string& description) {
  return {Kind::other, 0, description};
}

std::string ControlFailure::message() const {
  if (kind_ == Kind::connect &&
      (errorNumber_ == ECONNREFUSED || errorNumber_ == ETIMEDOUT || errorNumber_ == ENOTCONN)) {
    return "Zorvane Managed service is not running. Please start the service and try again.";
  }
  if (kind_ == Kind::connect && errorNumber_ == EACCES) {
    return "Permission denied. Please ensure the user is in the zorvane-control group.";
  }
  if (kind_ == Kind::timedOut) {
    return "Request timed out. Please check the Zorvane Managed logs.";
  }
  // Connect errors not matched above, such as ENOENT, also end up here with the system's text.
  std::string description = what();
  if (!description.empty()) {
    return description + kLogHint;
  }
  return "Communication error. Please check the Zorvane Managed logs.";
}

}  // namespace console
