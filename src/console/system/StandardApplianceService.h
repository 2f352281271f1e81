#pragma once

#include "console/system/ApplianceService.h"

namespace console {

// The appliance's operating system and the Zorvane Managed control socket. A thin gateway:
// commands run through CommandRunner, files are read through FileInputStream and replaced
// through AtomicFileWriter, and failures get the gateway's generic messages.
class StandardApplianceService : public ApplianceService {
 public:
  // Sets SIGPIPE to be ignored for the whole process: a command or the control service that
  // closes its end then makes that write fail (EPIPE) instead of ending the console. Commands
  // start with every signal at its default action all the same.
  StandardApplianceService();

  // See ApplianceService. The status is stored only once the command has ended; a command
  // whose input cannot be written is neither waited for nor stopped (it is reaped in the
  // background). Input lines are written from the caller's strings and never copied.
  std::string runCommand(const std::string& commandLine,
                         const std::vector<std::string>& inputLines) override;
  [[nodiscard]] int getLastExitCode() const override;
  std::string readFromFile(const std::string& path) override;
  // Both forms replace the file atomically (see AtomicFileWriter): a failed write leaves the
  // old content whole.
  void writeToFile(const std::string& path, const std::string& text) override;
  void writeToFile(const std::string& path, const std::vector<std::string>& lines) override;
  std::unique_ptr<InputStream> getInputStream(const std::string& path) override;
  std::optional<std::string> sendControlCommand(const std::string& command) override;

 private:
  int lastExitCode_ = -1;
};

}  // namespace console
