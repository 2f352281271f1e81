#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace console {

// One exchange with the Zorvane Managed service: the command word and "\n" out, one reply line
// back, read as JSON. The limit counts from the established connection; the connect itself
// has none.
class ControlSocketClient {
 public:
  static constexpr std::chrono::milliseconds kLimit = std::chrono::minutes(1);

  ControlSocketClient(std::string socketPath, std::chrono::milliseconds limit);

  // No value when the service reports success, else a finished message for the administrator.
  // Communication failures never throw; only faults of another kind (exhausted memory) do.
  [[nodiscard]] std::optional<std::string> send(const std::string& command) const;

 private:
  // The exchange itself; throws ControlFailure for every communication failure.
  [[nodiscard]] std::optional<std::string> exchange(const std::string& command) const;

  std::string socketPath_;
  std::chrono::milliseconds limit_;
};

}  // namespace console
