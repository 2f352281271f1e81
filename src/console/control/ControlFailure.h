#pragma once

#include <stdexcept>
#include <string>

namespace console {

// A communication failure of one exchange with the Zorvane Managed service. what() is its
// description, which may be empty; message() is the administrator's text for it.
class ControlFailure : public std::runtime_error {
 public:
  // The connect itself failed with `errorNumber`.
  static ControlFailure connectFailed(int errorNumber);
  // Any other failure the operating system reports; described by the C library's text.
  static ControlFailure systemError(int errorNumber);
  // A read or write was waiting on the socket when the time limit ended the exchange.
  static ControlFailure timedOut();
  // Any other failure, with its description (empty when there is none).
  static ControlFailure described(const std::string& description);

  // The text for the administrator, by the first rule that fits: refused connect, denied
  // connect, time limit, description with the log hint, or the generic communication error.
  [[nodiscard]] std::string message() const;

 private:
  enum class Kind { connect, timedOut, other };

  ControlFailure(Kind kind, int errorNumber, const std::string& description);

  Kind kind_;
  int errorNumber_;
};

}  // namespace console
