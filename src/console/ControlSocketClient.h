#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace console {

// One exchange with the Zorvane Managed service: the command word and "\n" out, one reply line
// back, read as JSON. The limit counts from the established connection.
class ControlSocketClient {
 public:
  static constexpr const char* kSocketPath = "/run/zorvane-managed/control.sock";
  static constexpr std::chrono::milliseconds kLimit = std::chrono::minutes(1);

  ControlSocketClient(std::string socketPath, std::chrono::milliseconds limit);

  // No value when the service reports success, else a finished message for the administrator.
  // Communication failures never throw.
  [[nodiscard]] std::optional<std::string> send(const std::string& command) const;

 private:
  std::string socketPath_;
  std::chrono::milliseconds limit_;
};

}  // namespace console
