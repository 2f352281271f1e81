#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/system/ApplianceService.h"

namespace console::test {

class FakeConsole;

// A gateway that serves files from a map, records every command with its input lines, and
// plays scripted command results and control replies. Failures are raised with the real
// gateway's messages.
class FakeApplianceService : public ApplianceService {
 public:
  struct CommandResult {
    int exitCode = 0;
    std::string standardOutput;
    std::string standardError;
  };
  struct CommandCall {
    std::string commandLine;
    std::vector<std::string> inputLines;
    bool operator==(const CommandCall&) const = default;
  };

  // Files: a path with no entry is missing.
  void setFile(const std::string& path, const std::string& content) { files_[path] = content; }
  void removeFile(const std::string& path) { files_.erase(path); }
  [[nodiscard]] std::optional<std::string> file(const std::string& path) const;
  // Writes to this path raise "Error writing to file".
  void failWritesTo(const std::string& path) { unwritable_.insert(path); }
  // Reads of a stream of this path raise an input/output error after the content.
  void failStreamReadsOf(const std::string& path) { brokenStreams_.insert(path); }

  // Queues the result of the next run of `commandLine`; without one a command exits 0 silently.
  void scriptCommand(const std::string& commandLine, CommandResult result);
  // Runs of this command raise "Error running command".
  void failCommand(const std::string& commandLine) { unrunnable_.insert(commandLine); }
  [[nodiscard]] const std::vector<CommandCall>& commands() const { return commands_; }

  // Queues the result of the next control command; without one it succeeds.
  void scriptControlReply(std::optional<std::string> reply) {
    controlReplies_.push_back(std::move(reply));
  }
  [[nodiscard]] const std::vector<std::string>& controlCommands() const { return controlCommands_; }

  // The paths written, in order (both forms of writeToFile).
  [[nodiscard]] const std::vector<std::string>& writes() const { return writes_; }

  // Keeps what `console` showed when each command started and each control command was
  // sent, to see what stands on the screen while they run.
  void recordScreensOf(const FakeConsole& console) { watched_ = &console; }
  [[nodiscard]] const std::vector<std::string>& screensAtCommands() const {
    return screensAtCommands_;
  }
  [[nodiscard]] const std::vector<std::string>& screensAtControlCommands() const {
    return screensAtControlCommands_;
  }

  std::string runCommand(const std::string& commandLine,
                         const std::vector<std::string>& inputLines) override;
  [[nodiscard]] int getLastExitCode() const override { return lastExitCode_; }
  std::string readFromFile(const std::string& path) override;
  void writeToFile(const std::string& path, const std::string& text) override;
  void writeToFile(const std::string& path, const std::vector<std::string>& lines) override;
  std::unique_ptr<InputStream> getInputStream(const std::string& path) override;
  std::optional<std::string> sendControlCommand(const std::string& command) override;

 private:
  std::map<std::string, std::string> files_;
  std::set<std::string> unwritable_;
  std::set<std::string> brokenStreams_;
  std::map<std::string, std::deque<CommandResult>> scripted_;
  std::set<std::string> unrunnable_;
  std::vector<CommandCall> commands_;
  std::deque<std::optional<std::string>> controlReplies_;
  std::vector<std::string> controlCommands_;
  std::vector<std::string> writes_;
  const FakeConsole* watched_ = nullptr;
  std::vector<std::string> screensAtCommands_;
  std::vector<std::string> screensAtControlCommands_;
  int lastExitCode_ = -1;
};

}  // namespace console::test
