/*
 * Checks that formatText fills %s and refuses other conversions, and that describeError puts an
 * error and its system cause on separate lines.
 */
#include "console/text/Format.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <stdexcept>
#include <string>

#include "console/text/Errors.h"

namespace console {
namespace {

TEST(FormatTextTest, ReplacesEachConversionWithTheNextArgumentUnchanged) {
  EXPECT_EQ(
      formatText("Start by setting the zorvane-user password. %s", {"Press enter to continue..."}),
      "Start by setting the zorvane-user password. Press enter to continue...");
  // Inserted text is not scanned again, so the argument "%s%d" stays as it is, and the surplus
  // third argument is dropped.
  EXPECT_EQ(formatText("%s and %s", {"100%", "%s%d", "ignored"}), "100% and %s%d");
  EXPECT_EQ(formatText("no conversion", {}), "no conversion");
  EXPECT_EQ(formatText("", {}), "");
}

TEST(FormatTextTest, RefusesOtherConversionsAndMissingArguments) {
  // One argument is passed, so "a %s b %s" fails at its second conversion; the others hold a
  // percent sign without a small s.
  for (const char* format : {"%d", "100%", "%%", "a %s b %s", "%S"}) {
    EXPECT_THROW(formatText(format, {"one"}), std::invalid_argument) << format;
  }
}

TEST(ErrorsTest, ReportListsTheMessageThenItsCause) {
  std::string report = "(nothing raised)";
  try {
    throwWithSystemCause("Error reading from file", ENOENT);
  } catch (const std::exception& error) {
    report = describeError(error);
  }
  EXPECT_EQ(report, "Error reading from file\nNo such file or directory\n");
}

}  // namespace
}  // namespace console
