#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace console::test {

// What the terminal receives for a clear: cursor home, then erase the display.
inline constexpr const char* kClear = "\x1b[H\x1b[2J";
// The pause as the screen shows it up to its read (which has no prompt of its own); the
// Enter that ends it adds one more line feed.
inline constexpr const char* kPause = "\nPress enter to continue...\n";
// The pause's own line, to wait for on a terminal.
inline constexpr const char* kPausePrompt = "Press enter to continue...";
inline constexpr const char* kMenuPrompt = "Enter an option: ";
inline constexpr const char* kInvalidEntry = "Invalid entry, please try again..\n";
inline constexpr const char* kNoChanges = "No changes made...\n";
inline constexpr const char* kExitQuestion = "Exit. Are you sure (Y/N) [N]: ";

// The parts one after the other, as the screen shows them.
inline std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

}  // namespace console::test
