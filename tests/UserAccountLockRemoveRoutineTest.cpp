#include "console/routines/UserAccountLockRemoveRoutine.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/EndOfInputException.h"
#include "fakes/FakeApplianceService.h"
#include "fakes/FakeConsole.h"

namespace console::routines {
namespace {

using test::FakeApplianceService;
using test::FakeConsole;

constexpr std::string_view kClear = FakeConsole::kClear;
constexpr std::string_view kQuestion =
    "Remove account lock for zorvane-user, are you sure (Y/N) [N]: ";
constexpr std::string_view kProgress = "Removing account lock... ";
constexpr const char* kWord = "zorvane-user-account-lock-remove";
constexpr std::string_view kPause = "\nPress enter to continue...\n";

// The parts one after the other, as the screen shows them.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const auto part : parts) text += part;
  return text;
}

// Keeps what the screen showed when each control command was sent.
class ScreenAtSendService : public FakeApplianceService {
 public:
  explicit ScreenAtSendService(const FakeConsole& console) : console_(console) {}

  std::optional<std::string> sendControlCommand(const std::string& command) override {
    screensAtSend.push_back(console_.screen());
    return FakeApplianceService::sendControlCommand(command);
  }

  std::vector<std::string> screensAtSend;

 private:
  const FakeConsole& console_;
};

class UserAccountLockRemoveRoutineTest : public ::testing::Test {
 protected:
  void run() { UserAccountLockRemoveRoutine(console, service).execute(); }

  FakeConsole console;
  FakeApplianceService service;
};

TEST_F(UserAccountLockRemoveRoutineTest, YesSendsTheWordAndReportsDone) {
  for (const std::string_view answer : {"Y", "y"}) {
    SCOPED_TRACE(answer);
    FakeConsole screen;
    ScreenAtSendService gateway(screen);
    screen.type({std::string(answer), ""});
    UserAccountLockRemoveRoutine(screen, gateway).execute();
    EXPECT_EQ(screen.screen(),
              cat({kClear, kQuestion, answer, "\n", kProgress, "done.\n", kPause, "\n"}));
    EXPECT_EQ(gateway.controlCommands(), std::vector<std::string>{kWord});
    // The progress text stands on the screen while the request runs.
    EXPECT_EQ(gateway.screensAtSend,
              std::vector<std::string>{cat({kClear, kQuestion, answer, "\n", kProgress})});
    EXPECT_TRUE(gateway.commands().empty());
  }
}

TEST_F(UserAccountLockRemoveRoutineTest, FailurePrintsTheMessageUnchangedOnItsOwnLine) {
  for (const std::string_view message :
       {"Zorvane Managed service is not running. Please start the service and try again.",
        "100% %s %d done", "%", "%s", "first line\nsecond line"}) {
    SCOPED_TRACE(message);
    FakeConsole screen;
    FakeApplianceService gateway;
    gateway.scriptControlReply(std::string(message));
    screen.type({"Y", ""});
    UserAccountLockRemoveRoutine(screen, gateway).execute();
    EXPECT_EQ(screen.screen(),
              cat({kClear, kQuestion, "Y\n", kProgress, "failed.\n", message, "\n", kPause, "\n"}));
  }
}

TEST_F(UserAccountLockRemoveRoutineTest, AnyOtherAnswerSendsNothing) {
  for (const std::string_view answer : {" Y", "Y ", "yes", "N", "n", ""}) {
    SCOPED_TRACE(cat({"answer '", answer, "'"}));
    FakeConsole screen;
    FakeApplianceService gateway;
    screen.type({std::string(answer), ""});
    UserAccountLockRemoveRoutine(screen, gateway).execute();
    EXPECT_EQ(screen.screen(),
              cat({kClear, kQuestion, answer, "\n", "No changes made...\n", kPause, "\n"}));
    EXPECT_TRUE(gateway.controlCommands().empty());
  }
}

TEST_F(UserAccountLockRemoveRoutineTest, EachConfirmedRunSendsAgain) {
  service.scriptControlReply("An error occurred. Please check the Zorvane Managed logs.");
  service.scriptControlReply(std::nullopt);
  console.type({"Y", "", "y", ""});
  run();
  run();
  EXPECT_EQ(service.controlCommands(), (std::vector<std::string>{kWord, kWord}));
  EXPECT_EQ(console.lastScreen(), cat({kQuestion, "y\n", kProgress, "done.\n", kPause, "\n"}));
}

TEST_F(UserAccountLockRemoveRoutineTest, EndOfInputAtTheQuestionSendsNothing) {
  console.endOfInput();
  EXPECT_THROW(run(), EndOfInputException);
  EXPECT_TRUE(service.controlCommands().empty());
  EXPECT_EQ(console.screen(), cat({kClear, kQuestion}));
}

TEST_F(UserAccountLockRemoveRoutineTest, EndOfInputAtThePauseComesAfterTheReport) {
  service.scriptControlReply("Request timed out. Please check the Zorvane Managed logs.");
  console.type({"Y"}).endOfInput();
  EXPECT_THROW(run(), EndOfInputException);
  EXPECT_EQ(service.controlCommands(), std::vector<std::string>{kWord});
  EXPECT_EQ(console.screen(),
            cat({kClear, kQuestion, "Y\n", kProgress, "failed.\n",
                 "Request timed out. Please check the Zorvane Managed logs.\n", kPause}));
}

}  // namespace
}  // namespace console::routines
