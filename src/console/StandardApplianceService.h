/*
 * Implements the ApplianceService interface for commands, files, input streams and control
 * commands, so callers can work through the base type. The only state it adds is an exit code,
 * which getLastExitCode() reads.
 */
#pragma once

#include "console/ApplianceService.h"

namespace console {

// The appliance's operating system and the Zorvane Managed control socket.
class StandardApplianceService : public ApplianceService {
 public:
  StandardApplianceService();

  std::string runCommand(const std::string& commandLine,
                         const std::vector<std::string>& inputLines) override;
  [[nodiscard]] int getLastExitCode() const override;
  std::string readFromFile(const std::string& path) override;
  void writeToFile(const std::string& path, const std::string& text) override;
  void writeToFile(const std::string& path, const std::vector<std::string>& lines) override;
  std::unique_ptr<InputStream> getInputStream(const std::string& path) override;
  std::optional<std::string> sendControlCommand(const std::string& command) override;

 private:
  // -1 lies outside the 0 to 255 of a normal exit status, so it cannot be mistaken for one.
  int lastExitCode_ = -1;
};

}  // namespace console
