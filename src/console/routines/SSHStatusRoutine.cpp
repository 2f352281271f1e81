#include "console/routines/SSHStatusRoutine.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/routines/Prompts.h"

namespace console::routines {
namespace {

constexpr std::string_view kRunning = "active: active (running)";
// systemctl prints the unit's state on its third line: "   Active: active (running) since ...".
constexpr std::size_t kStateLine = 2;

// The line at `index` (lines end at "\n"; a CR stays in its line), or none.
std::optional<std::string> lineAt(const std::string& text, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
  if (start == text.size()) return std::nullopt;
  return text.substr(start, text.find('\n', start) - start);
}

// ASCII lower-casing is enough: no non-ASCII letter lower-cases into a match of the test text.
std::string toLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

SSHStatusRoutine::SSHStatusRoutine(WrappedConsole& console, ApplianceService& service)
    : console_(console), service_(service) {}

void SSHStatusRoutine::execute() {
  console_.clearScreen();
  console_.println("SSH Service Status: %s", {getSSHStatus()});
  pause(console_);
}

std::string SSHStatusRoutine::getSSHStatus() {
  const auto line = lineAt(service_.runCommand("/usr/bin/systemctl status sshd", {}), kStateLine);
  if (!line) return "OFF";
  return toLowerAscii(*line).find(kRunning) != std::string::npos ? "ON" : "OFF";
}

}  // namespace console::routines
