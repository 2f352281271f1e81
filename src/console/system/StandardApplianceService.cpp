/*
 * Joins the helpers for files, commands and the control socket behind one interface. File and
 * command failures are caught here and rethrown under a generic message with the original error as
 * cause, while errors in the command line's own text pass through unchanged. The one result kept
 * between calls is the last command's status, so getLastExitCode belongs right after the
 * runCommand it asks about.
 */
#include "console/system/StandardApplianceService.h"

#include <csignal>
#include <stdexcept>
#include <system_error>

#include "console/control/ControlSocketClient.h"
#include "console/system/AppliancePaths.h"
#include "console/system/AtomicFileWriter.h"
#include "console/system/CommandLine.h"
#include "console/system/CommandRunner.h"
#include "console/system/FileInputStream.h"
#include "console/text/Errors.h"
#include "console/text/Utf8.h"

namespace console {

namespace {

constexpr const char* kRunError = "Error running command";
constexpr const char* kReadError = "Error reading from file";
constexpr const char* kWriteError = "Error writing to file";

}  // namespace

// The calls come from this object's own member, so the reference stays valid as long as the
// gateway.
StandardApplianceService::StandardApplianceService() : StandardApplianceService(standardCalls_) {}

StandardApplianceService::StandardApplianceService(SystemCalls& calls) : calls_(calls) {
  std::signal(SIGPIPE, SIG_IGN);
}

void StandardApplianceService::writeFile(const std::string& path, std::string_view bytes) {
  try {
    AtomicFileWriter(calls_).write(path, bytes);
  } catch (const std::system_error&) {
    throwWithCurrentCause(kWriteError);
  }
}

std::string StandardApplianceService::runCommand(const std::string& commandLine,
                                                 const std::vector<std::string>& inputLines) {
  // Its errors reach the caller as they are: a programming fault, not a failed command.
  const std::vector<std::string> words = CommandLine::split(commandLine);
  CommandRunner::Result result;
  try {
    result = CommandRunner(calls_).run(words, inputLines);
  } catch (const std::system_error&) {
    throwWithCurrentCause(kRunError);
  }
  // Reached only when run returned; after a failed start or exchange the previous status stays, or
  // -1 if no command has ended yet.
  lastExitCode_ = result.status;
  // One stream is returned and the other dropped: a command ended by signal 9 has status 137, so
  // its standard error is returned.
  return decodeUtf8(result.status == 0 ? result.standardOutput : result.standardError);
}

int StandardApplianceService::getLastExitCode() const { return lastExitCode_; }

std::string StandardApplianceService::readFromFile(const std::string& path) {
  try {
    return decodeUtf8(FileInputStream::open(path)->readAll());
  } catch (const std::runtime_error&) {  // the system's failures, and a file of another kind
    throwWithCurrentCause(kReadError);
  }
}

void StandardApplianceService::writeToFile(const std::string& path, const std::string& text) {
  writeFile(path, text);
}

void StandardApplianceService::writeToFile(const std::string& path,
                                           const std::vector<std::string>& lines) {
  std::size_t size = 0;
  // One extra byte a line for its "\n": "ab" and "c" need 3 + 2 = 5 bytes. An empty list gives an
  // empty file.
  for (const std::string& line : lines) size += line.size() + 1;
  std::string bytes;
  bytes.reserve(size);
  for (const std::string& line : lines) {
    bytes += line;
    bytes += '\n';
  }
  writeFile(path, bytes);
}

std::unique_ptr<InputStream> StandardApplianceService::getInputStream(const std::string& path) {
  try {
    // Only a failure to open gets the generic message; a later read error reaches the stream's
    // user as read() throws it.
    return FileInputStream::open(path);
  } catch (const std::runtime_error&) {
    throwWithCurrentCause(kReadError);
  }
}

std::optional<std::string> StandardApplianceService::sendControlCommand(
    const std::string& command) {
  return ControlSocketClient(AppliancePaths::kControlSocket, ControlSocketClient::kLimit)
      .send(command);
}

}  // namespace console
