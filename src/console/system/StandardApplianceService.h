#pragma once

#include <string_view>

#include "console/system/ApplianceService.h"
#include "console/system/StandardSystemCalls.h"
#include "console/system/SystemCalls.h"

namespace console {

// The appliance's operating system and the Zorvane Managed control socket. A thin gateway:
// commands run through CommandRunner, files are read through FileInputStream and replaced
// through AtomicFileWriter, and failures get the gateway's generic messages, with the failed
// call and its file or program named in the cause.
class StandardApplianceService : public ApplianceService {
 public:
  // Sets SIGPIPE to be ignored for the whole process: a command or the control service that
  // closes its end then makes that write fail (EPIPE) instead of ending the console. Commands
  // start with every signal at its default action all the same.
  StandardApplianceService();
  // The same over the given system calls (a test's, that make some of them fail), which must
  // outlive the gateway.
  explicit StandardApplianceService(SystemCalls& calls);
  StandardApplianceService(const StandardApplianceService&) = delete;
  StandardApplianceService& operator=(const StandardApplianceService&) = delete;

  // See ApplianceService. The status is stored only once the command has ended; a command
  // whose input cannot be written is neither waited for nor stopped (it is reaped in the
  // background). Input lines are written from the caller's strings and never copied.
  std::string runCommand(const std::string& commandLine,
                         const std::vector<std::string>& inputLines) override;
  [[nodiscard]] int getLastExitCode() const override;
  // Reads a regular file only (links followed), as getInputStream does.
  std::string readFromFile(const std::string& path) override;
  // Both forms replace the file atomically where they can (see AtomicFileWriter): a failed
  // write before the rename leaves the old content whole.
  void writeToFile(const std::string& path, const std::string& text) override;
  void writeToFile(const std::string& path, const std::vector<std::string>& lines) override;
  // Opens a regular file only (links followed): a FIFO, a device or a socket is refused at
  // once, without waiting for a writer.
  std::unique_ptr<InputStream> getInputStream(const std::string& path) override;
  std::optional<std::string> sendControlCommand(const std::string& command) override;

 private:
  void writeFile(const std::string& path, std::string_view bytes);

  StandardSystemCalls standardCalls_;
  SystemCalls& calls_;
  int lastExitCode_ = -1;
};

}  // namespace console
