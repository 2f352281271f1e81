/*
 * Runs UserAccountLockRemoveRoutine on a scripted console and a fake service, then compares the
 * exact screen text and the control commands sent. Input is queued before the routine starts: the
 * first entry answers the question, the second ends the pause. Tests that loop over inputs build a
 * fresh screen and gateway for each pass, while the others use the fixture's pair, whose records
 * add up over several runs.
 */
#include "console/routines/UserAccountLockRemoveRoutine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/EndOfInputException.h"
#include "fakes/FakeApplianceService.h"
#include "fakes/FakeConsole.h"
#include "support/ScreenTexts.h"

namespace console::routines {
namespace {

using test::FakeApplianceService;
using test::FakeConsole;
using test::joined;
using test::kClear;
using test::kNoChanges;
using test::kPause;

constexpr std::string_view kQuestion =
    "Remove account lock for zorvane-user, are you sure (Y/N) [N]: ";
constexpr std::string_view kProgress = "Removing account lock... ";
// A plain C string, because it converts implicitly to std::string inside the expected vectors; a
// string_view would not.
constexpr const char* kWord = "zorvane-user-account-lock-remove";

class UserAccountLockRemoveRoutineTest : public ::testing::Test {
 protected:
  // Each call builds a new routine on the same console and service, so queued input and replies
  // carry over to the next run.
  void run() { UserAccountLockRemoveRoutine(console, service).execute(); }

  FakeConsole console;
  FakeApplianceService service;
};

TEST_F(UserAccountLockRemoveRoutineTest, YesSendsTheWordAndReportsDone) {
  for (const std::string_view answer : {"Y", "y"}) {
    SCOPED_TRACE(answer);
    FakeConsole screen;
    FakeApplianceService gateway;
    // Must come before the run, so that the gateway can note what the screen shows at the moment
    // of each control command.
    gateway.recordScreensOf(screen);
    screen.type({std::string(answer), ""});
    UserAccountLockRemoveRoutine(screen, gateway).execute();
    EXPECT_EQ(screen.screen(),
              joined({kClear, kQuestion, answer, "\n", kProgress, "done.\n", kPause, "\n"}));
    EXPECT_EQ(gateway.controlCommands(), std::vector<std::string>{kWord});
    // The progress text stands on the screen while the request runs.
    EXPECT_EQ(gateway.screensAtControlCommands(),
              std::vector<std::string>{joined({kClear, kQuestion, answer, "\n", kProgress})});
    EXPECT_TRUE(gateway.commands().empty());
  }
}

TEST_F(UserAccountLockRemoveRoutineTest, FailurePrintsTheMessageUnchangedOnItsOwnLine) {
  // The texts with % would change or be rejected if the service's message were used as a format
  // instead of an argument.
  for (const std::string_view message :
       {"Zorvane Managed service is not running. Please start the service and try again.",
        "100% %s %d done", "%", "%s", "first line\nsecond line"}) {
    SCOPED_TRACE(message);
    FakeConsole screen;
    FakeApplianceService gateway;
    gateway.scriptControlReply(std::string(message));
    screen.type({"Y", ""});
    UserAccountLockRemoveRoutine(screen, gateway).execute();
    EXPECT_EQ(screen.screen(), joined({kClear, kQuestion, "Y\n", kProgress, "failed.\n", message,
                                       "\n", kPause, "\n"}));
  }
}

TEST_F(UserAccountLockRemoveRoutineTest, AnyOtherAnswerSendsNothing) {
  // The answer is compared without trimming, so " Y" and "Y " count as no, and so does the empty
  // answer.
  for (const std::string_view answer : {" Y", "Y ", "yes", "N", "n", ""}) {
    SCOPED_TRACE(joined({"answer '", answer, "'"}));
    FakeConsole screen;
    FakeApplianceService gateway;
    screen.type({std::string(answer), ""});
    UserAccountLockRemoveRoutine(screen, gateway).execute();
    EXPECT_EQ(screen.screen(), joined({kClear, kQuestion, answer, "\n", kNoChanges, kPause, "\n"}));
    EXPECT_TRUE(gateway.controlCommands().empty());
  }
}

TEST_F(UserAccountLockRemoveRoutineTest, EachConfirmedRunSendsAgain) {
  // The replies are used in order: the first run fails, the second gets std::nullopt, which means
  // success.
  service.scriptControlReply("An error occurred. Please check the Zorvane Managed logs.");
  service.scriptControlReply(std::nullopt);
  console.type({"Y", "", "y", ""});
  run();
  run();
  EXPECT_EQ(service.controlCommands(), (std::vector<std::string>{kWord, kWord}));
  // The last screen starts after the latest clear, so kClear is absent here.
  EXPECT_EQ(console.lastScreen(), joined({kQuestion, "y\n", kProgress, "done.\n", kPause, "\n"}));
}

TEST_F(UserAccountLockRemoveRoutineTest, EndOfInputAtTheQuestionSendsNothing) {
  console.endOfInput();
  EXPECT_THROW(run(), EndOfInputException);
  EXPECT_TRUE(service.controlCommands().empty());
  EXPECT_EQ(console.screen(), joined({kClear, kQuestion}));
}

TEST_F(UserAccountLockRemoveRoutineTest, EndOfInputAtThePauseComesAfterTheReport) {
  service.scriptControlReply("Request timed out. Please check the Zorvane Managed logs.");
  // Only the question has an answer, so the input ends at the pause, after the command was sent
  // and its failure shown.
  console.type({"Y"}).endOfInput();
  EXPECT_THROW(run(), EndOfInputException);
  EXPECT_EQ(service.controlCommands(), std::vector<std::string>{kWord});
  EXPECT_EQ(console.screen(),
            joined({kClear, kQuestion, "Y\n", kProgress, "failed.\n",
                    "Request timed out. Please check the Zorvane Managed logs.\n", kPause}));
}

}  // namespace
}  // namespace console::routines
