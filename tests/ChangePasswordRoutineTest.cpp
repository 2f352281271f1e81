/*
 * Runs the password routine as whole scripted sessions: typed lines go into a fake console, and a
 * fake appliance service holds the marker file and records the commands with their input lines. A
 * test arranges the marker and the scripted command results first, types the answers next and runs
 * the routine last, since a prompt that finds no line left raises EndOfInputException. The outcome
 * is then judged from the screen text, the recorded commands and the input left unread.
 * Parameterised suites build on the same fixture to vary the marker content, the password length
 * and the place where input ends.
 */
#include "console/routines/ChangePasswordRoutine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "console/terminal/EndOfInputException.h"
#include "fakes/FakeApplianceService.h"
#include "fakes/FakeConsole.h"
#include "support/CaseName.h"
#include "support/RaisedError.h"
#include "support/ScreenTexts.h"

namespace console::routines {
namespace {

using test::caseName;
using test::errorRaisedBy;
using test::FakeApplianceService;
using test::FakeConsole;
using test::kClear;
using test::kPause;
using test::RaisedError;
using Call = FakeApplianceService::CommandCall;

// The content of this file decides what a wrong existing password does: exactly "1" aborts the
// routine, other content asks again.
constexpr const char* kMarker = "/etc/opt/zorvane-managed-appliance/initial-setup-complete";
// Matched as an exact string, both to pick the scripted result and to compare the recorded calls,
// so a changed blank in the routine breaks both uses. The password travels as an input line and is
// never part of the command line.
constexpr const char* kCheck = "/usr/bin/su zorvane-user -s /bin/bash -c exit";
constexpr const char* kChange = "sudo /usr/bin/passwd zorvane-user";

// Screen texts: a hidden entry shows its prompt and a line feed.
constexpr const char* kExisting = "Enter existing password: \n";
constexpr const char* kNew = "Enter new password: \n";
constexpr const char* kReenter = "Re-enter new password: \n";
constexpr const char* kTooShort = "BAD PASSWORD: The password is shorter than 8 characters\n";
constexpr const char* kIncorrect = "BAD PASSWORD: The password is incorrect. Please try again...\n";
constexpr const char* kAborted = "Invalid password. The process will be aborted.\n";
// Shown after the first three failed re-entries; the fourth goes straight to the exhausted text. A
// fourth short password, by contrast, still prints its own message before that text.
constexpr const char* kMismatch = "Sorry, passwords do not match.\n";
constexpr const char* kExhausted = "Have exhausted maximum number of retries for service\n";

// GoogleTest builds a new fixture for each test, so scripted results, typed lines and recorded
// commands never carry over from one test to the next.
class ChangePasswordRoutineTest : public ::testing::Test {
 protected:
  // With "1" in place a rejected existing password ends the routine, so tests that expect a retry
  // must overwrite the marker before they run.
  void SetUp() override { service.setFile(kMarker, "1"); }

  // Queues one failed result per call: two calls reject two attempts, and the attempt after them
  // succeeds.
  void failCheck() { service.scriptCommand(kCheck, {1, "", "su: Authentication failure\n"}); }
  void run() { ChangePasswordRoutine(console, service).execute(); }
  // Everything after the clear and the accepted existing password.
  [[nodiscard]] std::string afterExisting() const {
    // The check is an EXPECT because GoogleTest's ASSERT macros need a void function. A wrong
    // prefix is therefore recorded as a failure while the remainder is still returned to the
    // caller.
    const std::string prefix = std::string(kClear) + kExisting;
    EXPECT_EQ(console.screen().substr(0, prefix.size()), prefix);
    return console.screen().substr(prefix.size());
  }

  FakeConsole console;
  FakeApplianceService service;
};

TEST_F(ChangePasswordRoutineTest, SuccessRunsBothCommandsWithExactLinesAndPrintsNothing) {
  // The fourth line is bait: a pause or an extra prompt would consume it, and the pending count at
  // the end would drop from 1 to 0.
  console.type({"old secret", "new secret 1", "new secret 1", "left for the caller"});
  run();
  // The check receives one input line and the change receives two, the new password and its
  // repetition.
  EXPECT_EQ(service.commands(), (std::vector<Call>{{kCheck, {"old secret"}},
                                                   {kChange, {"new secret 1", "new secret 1"}}}));
  EXPECT_EQ(console.screen(), std::string(kClear) + kExisting + kNew + kReenter);
  EXPECT_EQ(console.pendingInput(), 1U);  // no pause
}

// An empty password must reach the command as one empty line, {""}, which differs from passing no
// input at all. The second typed line answers the pause after the abort.
TEST_F(ChangePasswordRoutineTest, EmptyExistingPasswordIsStillChecked) {
  failCheck();
  console.type({"", ""});
  run();
  EXPECT_EQ(service.commands(), (std::vector<Call>{{kCheck, {""}}}));
}

struct MarkerCase {
  const char* name;
  std::string content;
  bool firstRunFinished;
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const MarkerCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test base beside the one inherited from the fixture.
class ChangePasswordMarkerTest : public ChangePasswordRoutineTest,
                                 public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(ChangePasswordMarkerTest, WrongExistingPasswordAbortsOnlyAfterFirstRun) {
  service.setFile(kMarker, GetParam().content);
  // Two failures are queued for both branches. The finished branch must use just one of them,
  // which its single recorded call proves.
  failCheck();
  failCheck();
  if (GetParam().firstRunFinished) {
    console.type({"wrong", ""});
    run();
    EXPECT_EQ(console.screen(), std::string(kClear) + kExisting + kAborted + kPause + "\n");
    EXPECT_EQ(service.commands(), (std::vector<Call>{{kCheck, {"wrong"}}}));
  } else {
    // The third check has no scripted failure left and passes, so the routine moves on to the new
    // password.
    console.type({"wrong", "again", "right", "newpassword", "newpassword"});
    run();
    EXPECT_EQ(console.screen(), std::string(kClear) + kExisting + kIncorrect + kExisting +
                                    kIncorrect + kExisting + kNew + kReenter);
    EXPECT_EQ(service.commands(), (std::vector<Call>{{kCheck, {"wrong"}},
                                                     {kCheck, {"again"}},
                                                     {kCheck, {"right"}},
                                                     {kChange, {"newpassword", "newpassword"}}}));
  }
}

// The content is compared whole and untrimmed: "1" counts as finished, while "1\n" and " 1" do
// not.
INSTANTIATE_TEST_SUITE_P(Contents, ChangePasswordMarkerTest,
                         ::testing::Values(MarkerCase{"One", "1", true},
                                           MarkerCase{"OneAndLineEnd", "1\n", false},
                                           MarkerCase{"BlankAndOne", " 1", false},
                                           MarkerCase{"Zero", "0", false},
                                           MarkerCase{"Empty", "", false}),
                         caseName);

// Marks the first run finished behind the routine's back as soon as a command runs.
class MarkerFinishingService : public FakeApplianceService {
 public:
  std::string runCommand(const std::string& commandLine,
                         const std::vector<std::string>& inputLines) override {
    // Changing the file before forwarding means the marker already reads "1" when the first check
    // returns its failure.
    setFile(kMarker, "1");
    return FakeApplianceService::runCommand(commandLine, inputLines);
  }
};

// The marker starts as "0" and turns to "1" during the first check. A routine that read it again
// after that failure would abort with one command; reading it once gives three checks and one
// change, four in total.
TEST(ChangePasswordRoutineMarkerTest, ReadsMarkerOnceBeforeFirstPrompt) {
  FakeConsole console;
  MarkerFinishingService service;
  service.setFile(kMarker, "0");
  service.scriptCommand(kCheck, {1, "", ""});
  service.scriptCommand(kCheck, {1, "", ""});
  console.type({"wrong", "again", "right", "newpassword", "newpassword"});
  ChangePasswordRoutine(console, service).execute();
  EXPECT_EQ(service.commands().size(), 4U);  // still retried, then changed
}

// The screen holding nothing but the clear places the read between clearing and the first prompt.
// The typed line is there so that a missing failure would show up as a command.
TEST_F(ChangePasswordRoutineTest, MissingMarkerFailsAfterClearBeforeAnyPrompt) {
  service.removeFile(kMarker);
  console.type({"old"});
  EXPECT_EQ(errorRaisedBy([&] { run(); }), (RaisedError{"Error reading from file", ENOENT}));
  EXPECT_EQ(console.screen(), kClear);
  EXPECT_TRUE(service.commands().empty());
}

TEST_F(ChangePasswordRoutineTest, FourShortEntriesExhaustWithoutReentry) {
  // The refused entries have 0, 7, 5 and 7 characters, the last being seven blanks. The final
  // empty line answers the pause, which is why no input is left pending.
  console.type({"old", "", "1234567", "short", "       ", ""});
  run();
  EXPECT_EQ(afterExisting(), std::string(kNew) + kTooShort + kNew + kTooShort + kNew + kTooShort +
                                 kNew + kTooShort + kExhausted + kPause + "\n");
  EXPECT_EQ(service.commands().size(), 1U);
  EXPECT_EQ(console.pendingInput(), 0U);
}

TEST_F(ChangePasswordRoutineTest, ThreeShortThenGoodGetFourFreshReentries) {
  // "goodpass" has exactly 8 characters and is accepted on the last permitted entry. Re-entries
  // have their own count of four and no length test, so "x1" reports a mismatch and not a short
  // password.
  console.type({"old", "a", "b", "c", "goodpass", "x1", "x2", "x3", "x4", ""});
  run();
  EXPECT_EQ(afterExisting(), std::string(kNew) + kTooShort + kNew + kTooShort + kNew + kTooShort +
                                 kNew + kReenter + kMismatch + kReenter + kMismatch + kReenter +
                                 kMismatch + kReenter + kExhausted + kPause + "\n");
  EXPECT_EQ(service.commands().size(), 1U);  // the change never runs
}

TEST_F(ChangePasswordRoutineTest, MismatchesAskOnlyReentryAndMatchStoresFirstEntry) {
  // Letter case and a trailing blank count; the fourth re-entry may still match.
  console.type({"old", "password1", "Password1", "password1 ", "passwor", "password1"});
  run();
  EXPECT_EQ(afterExisting(), std::string(kNew) + kReenter + kMismatch + kReenter + kMismatch +
                                 kReenter + kMismatch + kReenter);
  // Both input lines carry the first entry; the three mismatching attempts leave no trace in the
  // command.
  EXPECT_EQ(service.commands().back(), (Call{kChange, {"password1", "password1"}}));
}

struct LengthCase {
  const char* name;
  std::string entry;
  bool accepted;
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.name; }

class ChangePasswordLengthTest : public ChangePasswordRoutineTest,
                                 public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ChangePasswordLengthTest, CountsUtf16CodeUnits) {
  // The entry is typed twice to serve both outcomes: an accepted one uses the second copy as its
  // re-entry, a refused one has it refused again at the repeated new-password prompt.
  console.type({"old", GetParam().entry, GetParam().entry});
  if (GetParam().accepted) {
    run();
    EXPECT_EQ(service.commands().back(), (Call{kChange, {GetParam().entry, GetParam().entry}}));
  } else {
    EXPECT_THROW(run(), EndOfInputException);  // asked again; the script has ended
    EXPECT_EQ(afterExisting(), std::string(kNew) + kTooShort + kNew + kTooShort + kNew);
  }
}

// The two multi-byte cases work as a pair: 14 bytes making 7 units are refused, which rules out
// counting bytes, and 4 characters making 8 units are accepted, which rules out counting
// characters. Blanks count too, as "  ab  cd" reaches 8 with four of them.
INSTANTIATE_TEST_SUITE_P(
    Entries, ChangePasswordLengthTest,
    ::testing::Values(LengthCase{"SevenDigits", "1234567", false},
                      LengthCase{"EightDigits", "12345678", true},
                      LengthCase{"EightWithBlanks", "  ab  cd", true},
                      // seven two-byte characters: 14 bytes but 7 units
                      LengthCase{"SevenTwoByteCharacters",
                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", false},
                      // four characters beyond the BMP: two units each
                      LengthCase{"FourCharactersBeyondTheBmp",
                                 "\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91",
                                 true}),
    caseName);

// The error number is 0 because the command did run and merely reported failure. The text from
// passwd stays off the screen, which ends at the re-entry prompt without a pause.
TEST_F(ChangePasswordRoutineTest, FailingChangeRaisesWithoutCause) {
  service.scriptCommand(kChange, {1, "", "passwd: Authentication token manipulation error\n"});
  console.type({"old", "newpassword", "newpassword"});
  EXPECT_EQ(errorRaisedBy([&] { run(); }),
            (RaisedError{"Failed to update password for zorvane-user", 0}));
  EXPECT_EQ(afterExisting(), std::string(kNew) + kReenter);
}

// A check that cannot be started is not a wrong password: the service's own error leaves the
// routine unchanged, without the abort text or a retry.
TEST_F(ChangePasswordRoutineTest, UnrunnableCheckPassesGatewayErrorOn) {
  service.failCommand(kCheck);
  console.type({"old"});
  EXPECT_EQ(errorRaisedBy([&] { run(); }), (RaisedError{"Error running command", ENOENT}));
}

// End of input at each prompt and pause: it leaves the routine and no command runs after it.
struct EndOfInputCase {
  const char* name;  // where the input ends
  std::string marker;
  bool checkFails;
  std::vector<std::string> lines;  // typed before the end of input
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const EndOfInputCase& c, std::ostream* out) { *out << c.name; }

class ChangePasswordEndOfInputTest : public ChangePasswordRoutineTest,
                                     public ::testing::WithParamInterface<EndOfInputCase> {};

TEST_P(ChangePasswordEndOfInputTest, LeavesRoutineWithNoFurtherCommand) {
  service.setFile(kMarker, GetParam().marker);
  if (GetParam().checkFails) failCheck();
  console.type(GetParam().lines).endOfInput();
  EXPECT_THROW(run(), EndOfInputException);
  // The check runs once the existing password has been read, so an empty script gives 0 commands
  // and the other scripts give 1.
  const std::size_t checks = GetParam().lines.empty() ? 0U : 1U;
  // This must be an ASSERT, as the element access below would be out of range on an empty list.
  ASSERT_EQ(service.commands().size(), checks);
  if (checks > 0) {
    EXPECT_EQ(service.commands()[0].commandLine, kCheck);
  }
}

// The marker and the check result steer each script to its place: a failed check with "0" leads
// back to the prompt, with "1" to the abort pause. Four short entries or four mismatches are
// needed to reach the other two pauses.
INSTANTIATE_TEST_SUITE_P(
    Places, ChangePasswordEndOfInputTest,
    ::testing::Values(EndOfInputCase{"ExistingPrompt", "1", false, {}},
                      EndOfInputCase{"ExistingPromptAgain", "0", true, {"wrong"}},
                      EndOfInputCase{"AbortPause", "1", true, {"wrong"}},
                      EndOfInputCase{"NewPrompt", "1", false, {"old"}},
                      EndOfInputCase{"ReentryPrompt", "1", false, {"old", "newpassword"}},
                      EndOfInputCase{"ExhaustionPause", "1", false, {"old", "a", "b", "c", "d"}},
                      EndOfInputCase{
                          "MismatchPause", "1", false, {"old", "newpassword", "1", "2", "3", "4"}}),
    caseName);

}  // namespace
}  // namespace console::routines
