/*
 * Plays the gateway from memory. File calls share one map, so what writeToFile stores is what
 * later reads and streams of that path give back. Commands and control commands are recorded
 * before a failure or reply is chosen, so failed attempts show up too. When a console is watched,
 * its screen is copied just before each record.
 */
#include "fakes/FakeApplianceService.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "console/text/Errors.h"
#include "fakes/FakeConsole.h"

namespace console::test {
namespace {

// Serves a text, then optionally fails as a broken device would.
class StringInputStream : public InputStream {
 public:
  StringInputStream(std::string content, bool failAtEnd)
      : content_(std::move(content)), failAtEnd_(failAtEnd) {}

  std::size_t read(std::span<char> buffer) override {
    // The end is checked before the copy, so the error comes only after all content was served;
    // with empty content the first read raises it.
    if (position_ == content_.size()) {
      if (failAtEnd_) throw std::system_error(EIO, std::generic_category());
      return 0;
    }
    // A small buffer gets a part: 10 bytes read through a buffer of 4 come as 4, 4 and 2.
    const std::size_t n = std::min(buffer.size(), content_.size() - position_);
    std::memcpy(buffer.data(), content_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::string content_;
  bool failAtEnd_;
  std::size_t position_ = 0;
};

}  // namespace

std::optional<std::string> FakeApplianceService::file(const std::string& path) const {
  const auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void FakeApplianceService::scriptCommand(const std::string& commandLine, CommandResult result) {
  scripted_[commandLine].push_back(std::move(result));
}

std::string FakeApplianceService::runCommand(const std::string& commandLine,
                                             const std::vector<std::string>& inputLines) {
  if (watched_ != nullptr) screensAtCommands_.push_back(watched_->screen());
  commands_.push_back({commandLine, inputLines});
  // Thrown before the queue and the exit code are touched: a scripted result stays queued and
  // getLastExitCode still tells of the run before.
  if (unrunnable_.contains(commandLine)) throwWithSystemCause("Error running command", ENOENT);
  CommandResult result;
  auto& queue = scripted_[commandLine];
  if (!queue.empty()) {
    result = queue.front();
    queue.pop_front();
  }
  lastExitCode_ = result.exitCode;
  // Only one stream is returned: standard error for a nonzero exit code, otherwise standard
  // output.
  return result.exitCode == 0 ? result.standardOutput : result.standardError;
}

std::string FakeApplianceService::readFromFile(const std::string& path) {
  const auto content = file(path);
  if (!content) throwWithSystemCause("Error reading from file", ENOENT);
  return *content;
}

void FakeApplianceService::writeToFile(const std::string& path, const std::string& text) {
  // A refused write is not recorded and leaves the old content in place.
  if (unwritable_.contains(path)) throwWithSystemCause("Error writing to file", ENOSPC);
  writes_.push_back(path);
  files_[path] = text;
}

void FakeApplianceService::writeToFile(const std::string& path,
                                       const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets a line feed too: "a", "b" become "a\nb\n", and no lines give an empty file.
  for (const auto& line : lines) text += line + "\n";
  writeToFile(path, text);
}

std::unique_ptr<InputStream> FakeApplianceService::getInputStream(const std::string& path) {
  const auto content = file(path);
  if (!content) throwWithSystemCause("Error reading from file", ENOENT);
  return std::make_unique<StringInputStream>(*content, brokenStreams_.contains(path));
}

std::optional<std::string> FakeApplianceService::sendControlCommand(const std::string& command) {
  if (watched_ != nullptr) screensAtControlCommands_.push_back(watched_->screen());
  controlCommands_.push_back(command);
  // An empty optional stands for success, whether it was queued or the queue ran out.
  if (controlReplies_.empty()) return std::nullopt;
  auto reply = controlReplies_.front();
  controlReplies_.pop_front();
  return reply;
}

}  // namespace console::test
