/*
 * Runs the console routines that switch the SSH service on or off and the one that shows its
 * status, with a fake console and a fake service. Each test queues the typed lines first, executes
 * the routine, then compares the entire screen and usually the commands that were run. The two
 * switch routines share one set of tests through a table of their texts and command lines. The
 * status routine has a table of command results and the word it must show for each.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/routines/SSHOffRoutine.h"
#include "console/routines/SSHOnRoutine.h"
#include "console/routines/SSHStatusRoutine.h"
#include "console/terminal/EndOfInputException.h"
#include "fakes/FakeApplianceService.h"
#include "fakes/FakeConsole.h"
#include "support/CaseName.h"
#include "support/ScreenTexts.h"

namespace console::routines {
namespace {

using test::caseName;
using test::FakeApplianceService;
using test::FakeConsole;
using test::joined;
using test::kClear;
using test::kNoChanges;
using test::kPause;
using Call = FakeApplianceService::CommandCall;

// Used both to script the fake's answer and to check the recorded call. Unlike the two switch
// commands it runs without sudo.
constexpr const char* kStatusCommand = "/usr/bin/systemctl status sshd";

struct SwitchRoutine {
  const char* name;
  const char* question;
  const char* progress;
  const char* commandLine;
  // A plain function pointer lets one table hold routines of different classes. The lambdas below
  // capture nothing, so they convert to it and the table can stay constexpr.
  void (*execute)(WrappedConsole&, ApplianceService&);
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const SwitchRoutine& routine, std::ostream* out) { *out << routine.name; }

constexpr SwitchRoutine kSwitchRoutines[] = {
    {"Off", "Turn SSH off. Are you sure (Y/N) [N]: ", "Turning off SSH...",
     "sudo /usr/bin/systemctl stop sshd",
     [](WrappedConsole& c, ApplianceService& s) { SSHOffRoutine(c, s).execute(); }},
    {"On", "Turn SSH on. Are you sure (Y/N) [N]: ", "Turning on SSH...",
     "sudo /usr/bin/systemctl start sshd",
     [](WrappedConsole& c, ApplianceService& s) { SSHOnRoutine(c, s).execute(); }},
};

class SSHSwitchRoutineTest : public ::testing::TestWithParam<SwitchRoutine> {
 protected:
  void run() { GetParam().execute(console, service); }

  // GoogleTest builds a new fixture for each test, so these two start unused. Tests that loop over
  // several answers make their own pair in each pass instead.
  FakeConsole console;
  FakeApplianceService service;
};

TEST_P(SSHSwitchRoutineTest, YesRunsTheCommandAndCompletesTheProgressLine) {
  const auto& routine = GetParam();
  for (const std::string_view answer : {"Y", "y"}) {
    SCOPED_TRACE(answer);
    // Fresh fakes for each answer, as the screen and the command list would otherwise still hold
    // what the previous answer left.
    FakeConsole screen;
    FakeApplianceService gateway;
    gateway.recordScreensOf(screen);
    // Two lines are needed: the answer to the question, and an empty one that ends the pause.
    screen.type({std::string(answer), ""});
    routine.execute(screen, gateway);
    EXPECT_EQ(screen.screen(), joined({kClear, routine.question, answer, "\n", routine.progress,
                                       "done.\n", kPause, "\n"}));
    EXPECT_EQ(gateway.commands(), (std::vector<Call>{{routine.commandLine, {}}}));
    // The progress text stands on the screen while the command runs.
    EXPECT_EQ(gateway.screensAtCommands(),
              std::vector<std::string>{
                  joined({kClear, routine.question, answer, "\n", routine.progress})});
    EXPECT_EQ(screen.pendingInput(), 0U);
  }
}

TEST_P(SSHSwitchRoutineTest, FailingCommandStillGivesDoneAndShowsNothingOfIt) {
  const auto& routine = GetParam();
  // With exit code 5 and text on both streams, the screen still has to match a successful run.
  // "done." therefore means that the command ended, not that it succeeded.
  service.scriptCommand(
      routine.commandLine,
      {.exitCode = 5, .standardOutput = "out", .standardError = "Unit failed.\n"});
  console.type({"Y", ""});
  run();
  EXPECT_EQ(console.screen(),
            joined({kClear, routine.question, "Y\n", routine.progress, "done.\n", kPause, "\n"}));
}

TEST_P(SSHSwitchRoutineTest, AnyOtherAnswerChangesNothing) {
  const auto& routine = GetParam();
  // The answer is compared whole and untrimmed, so a blank beside the Y or the full word "yes"
  // counts as a no. The empty answer gives the default N shown in the question.
  for (const std::string_view answer : {" Y", "Y ", "yes", "N", "n", ""}) {
    SCOPED_TRACE(joined({"answer '", answer, "'"}));
    FakeConsole screen;
    FakeApplianceService gateway;
    screen.type({std::string(answer), ""});
    routine.execute(screen, gateway);
    EXPECT_EQ(screen.screen(),
              joined({kClear, routine.question, answer, "\n", kNoChanges, kPause, "\n"}));
    EXPECT_TRUE(gateway.commands().empty());
  }
}

TEST_P(SSHSwitchRoutineTest, CommandThatCannotRunLeavesTheProgressLineOpen) {
  const auto& routine = GetParam();
  service.failCommand(routine.commandLine);
  console.type({"Y", ""});
  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_EQ(console.screen(), joined({kClear, routine.question, "Y\n", routine.progress}));
  // The Y was taken but the line meant for the pause is still queued, so the error left the
  // routine before it reached the pause.
  EXPECT_EQ(console.pendingInput(), 1U);
}

TEST_P(SSHSwitchRoutineTest, EndOfInputAtTheQuestionRunsNoCommand) {
  const auto& routine = GetParam();
  console.endOfInput();
  EXPECT_THROW(run(), EndOfInputException);
  // Without an answer nothing may be changed: running out of input is not treated as a yes.
  EXPECT_TRUE(service.commands().empty());
  EXPECT_EQ(console.screen(), joined({kClear, routine.question}));
}

TEST_P(SSHSwitchRoutineTest, EndOfInputAtThePauseComesAfterTheCommand) {
  const auto& routine = GetParam();
  // Input ends after the answer, so the exception arises only at the pause. By then the command
  // has run and its effect stands, even though the routine ends with an error.
  console.type({"y"}).endOfInput();
  EXPECT_THROW(run(), EndOfInputException);
  EXPECT_EQ(service.commands(), (std::vector<Call>{{routine.commandLine, {}}}));
  EXPECT_EQ(console.screen(),
            joined({kClear, routine.question, "y\n", routine.progress, "done.\n", kPause}));
}

INSTANTIATE_TEST_SUITE_P(Routines, SSHSwitchRoutineTest, ::testing::ValuesIn(kSwitchRoutines),
                         caseName);

// With exit code 0 the routine examines standard output, otherwise standard error. Both are
// scripted separately so that a case can put the running text in the stream that must be ignored.
struct StatusCase {
  const char* name;
  int exitCode;
  const char* standardOutput;
  const char* standardError;
  const char* expected;
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const StatusCase& status, std::ostream* out) { *out << status.name; }

// ON requires "active: active (running)", in any letter case, within the third line, where only a
// line feed ends a line. In "a\rb\rActive: active (running)\n" the carriage returns do not split,
// so there is no third line and the result is OFF. The same text on the second or fourth line does
// not count, and neither does a second blank after the colon. With exit code 3, the running text
// gives OFF on standard output but ON on standard error.
constexpr StatusCase kStatusCases[] = {
    {"RealRunningOutput", 0,
     "\xe2\x97\x8f sshd.service - OpenSSH server daemon\n"
     "     Loaded: loaded (/usr/lib/systemd/system/sshd.service; enabled)\n"
     "     Active: active (running) since Mon 2024-05-06 10:00:00 UTC; 2h ago\n"
     "       Docs: man:sshd(8)\n",
     "", "ON"},
    {"Capitals", 0, "a\nb\n   ACTIVE: ACTIVE (RUNNING) SINCE TODAY\n", "", "ON"},
    {"MixedCase", 0, "a\nb\nActive: Active (Running)", "", "ON"},
    {"CarriageReturnsStayInTheirLines", 0, "x\ry\r\nb\r\n Active: active (running)\r\n", "", "ON"},
    {"CarriageReturnIsNoLineEnd", 0, "a\rb\rActive: active (running)\n", "", "OFF"},
    {"OnSecondLineOnly", 0, "a\nActive: active (running)\nc\nd\n", "", "OFF"},
    {"OnFourthLineOnly", 0, "a\nb\nc\nActive: active (running)\n", "", "OFF"},
    {"Inactive", 0, "a\nb\n     Active: inactive (dead)\n", "", "OFF"},
    {"ActiveExited", 0, "a\nb\n     Active: active (exited)\n", "", "OFF"},
    {"TwoBlanks", 0, "a\nb\n     Active:  active (running)\n", "", "OFF"},
    {"OneLine", 0, "Active: active (running)\n", "", "OFF"},
    {"TwoLines", 0, "a\nActive: active (running)", "", "OFF"},
    {"TwoLinesEndingInLineFeed", 0, "a\nb\n", "", "OFF"},
    {"Empty", 0, "", "", "OFF"},
    {"FailingWithEmptyStandardError", 3, "a\nb\n   Active: active (running)\n", "", "OFF"},
    {"FailingTestsStandardError", 3, "", "a\nb\n   Active: active (running)\n", "ON"},
};

class SSHStatusRoutineTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SSHStatusRoutineTest, ShowsTheStatusFromTheThirdLine) {
  const auto& status = GetParam();
  FakeConsole console;
  FakeApplianceService service;
  // Must be set before the routine runs, so that the screen is captured at the moment of the
  // command.
  service.recordScreensOf(console);
  service.scriptCommand(kStatusCommand, {.exitCode = status.exitCode,
                                         .standardOutput = status.standardOutput,
                                         .standardError = status.standardError});
  // Whatever is typed at the pause ends it, and the fake screen shows the text after the prompt.
  console.type({"anything"});
  SSHStatusRoutine(console, service).execute();
  EXPECT_EQ(console.screen(),
            joined({kClear, "SSH Service Status: ", status.expected, "\n", kPause, "anything\n"}));
  EXPECT_EQ(service.commands(), (std::vector<Call>{{kStatusCommand, {}}}));
  // The command runs on the cleared screen, before anything is printed.
  EXPECT_EQ(service.screensAtCommands(), std::vector<std::string>{std::string(kClear)});
}

INSTANTIATE_TEST_SUITE_P(Outputs, SSHStatusRoutineTest, ::testing::ValuesIn(kStatusCases),
                         caseName);

TEST(SSHStatusRoutineFailureTest, CommandThatCannotRunPrintsNoStatus) {
  FakeConsole console;
  FakeApplianceService service;
  service.failCommand(kStatusCommand);
  console.type({""});
  EXPECT_THROW(SSHStatusRoutine(console, service).execute(), std::runtime_error);
  // The label is printed only once the result is known, so a command that cannot run leaves just
  // the cleared screen, with no half-finished status line.
  EXPECT_EQ(console.screen(), kClear);
}

TEST(SSHStatusRoutineFailureTest, EndOfInputAtThePauseComesAfterTheStatus) {
  FakeConsole console;
  FakeApplianceService service;
  console.endOfInput();
  EXPECT_THROW(SSHStatusRoutine(console, service).execute(), EndOfInputException);
  // No result was scripted here, and the routine reports OFF for what the fake returns by default.
  // The status line is complete before the pause asks for input.
  EXPECT_EQ(console.screen(), joined({kClear, "SSH Service Status: OFF\n", kPause}));
}

}  // namespace
}  // namespace console::routines
