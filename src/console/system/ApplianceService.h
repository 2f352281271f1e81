#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/system/InputStream.h"

namespace console {

// The console's only way into the appliance: system commands, files and the control socket
// of the Zorvane Managed service. Text in and out is UTF-8; what is read is decoded so that
// ill-formed bytes become U+FFFD.
class ApplianceService {
 public:
  virtual ~ApplianceService() = default;

  // Runs a command line split at blanks, without a shell, writing each input line and "\n" to
  // its standard input. Returns its whole standard output when it exits with status 0, else its
  // whole standard error. Throws "Error running command" (cause attached) when it cannot be
  // run; std::invalid_argument for an empty line, std::out_of_range for separators only.
  virtual std::string runCommand(const std::string& commandLine,
                                 const std::vector<std::string>& inputLines) = 0;
  // Exit status of the last command that ended (128 + signal when killed); -1 before any.
  [[nodiscard]] virtual int getLastExitCode() const = 0;
  // The whole file as text; throws "Error reading from file" (cause attached).
  virtual std::string readFromFile(const std::string& path) = 0;
  // Replaces the file with exactly `text`; throws "Error writing to file" (cause attached).
  virtual void writeToFile(const std::string& path, const std::string& text) = 0;
  // Replaces the file with each line followed by "\n"; throws "Error writing to file".
  virtual void writeToFile(const std::string& path, const std::vector<std::string>& lines) = 0;
  // Opens the file for reading; throws "Error reading from file" (cause attached).
  virtual std::unique_ptr<InputStream> getInputStream(const std::string& path) = 0;
  // Sends one command word to the control service. No value on success, otherwise a finished
  // message for the administrator; communication failures never throw.
  virtual std::optional<std::string> sendControlCommand(const std::string& command) = 0;
};

}  // namespace console
