/*
 * Runs the console's main routine against a fake console with scripted input and a fake service
 * that supplies files and command results. The routine reads the marker file first, leads through
 * the password change if the first run is unfinished, then shows the network settings and the menu
 * until exit is confirmed or input runs out. Tests prepare the service, type all input ahead, run
 * the routine and usually compare the full screen transcript, built from welcome and infoScreen;
 * echoed entries are part of it.
 */
#include "console/routines/MainRoutine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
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
using test::kExitQuestion;
using test::kPause;
using test::RaisedError;

// The first run counts as finished when this file holds exactly "1".
constexpr const char* kMarker = "/etc/opt/zorvane-managed-appliance/initial-setup-complete";
constexpr const char* kConfig = "/etc/sysconfig/network-scripts/ifcfg-eth0";
// Must match the command line the routine issues, because results are scripted by it.
constexpr const char* kChange = "sudo /usr/bin/passwd zorvane-user";
constexpr const char* kPrompt = test::kMenuPrompt;
constexpr const char* kInvalid = test::kInvalidEntry;
constexpr const char* kMenu = "1) Configure Network\n2) Reset zorvane-user password\n3) Exit\n\n";

// The echo of the Enter that ends this pause is not included; callers add the "\n".
std::string welcome() {
  return std::string(kClear) + MainRoutine::BANNER +
         "\n\n****** Welcome to Zorvane Managed ******\n\n"
         "Start by setting the zorvane-user password. "
         "Press enter to continue...\n";
}

constexpr const char* kFullConfig =
    "DEVICE=eth0\nIPADDR=192.168.10.20\nNETMASK=255.255.255.0\nGATEWAY=192.168.10.1\n"
    "DNS1=9.9.9.9\nDNS2=1.1.1.1\n";

// The information screen and the menu, from the clear up to the prompt.
std::string infoScreen(const std::string& panel, const std::vector<std::string>& values) {
  // `values` needs five entries in screen order: address, mask, gateway, DNS 1, DNS 2.
  return std::string(kClear) + MainRoutine::BANNER + "\n\n" +
         "Administration Panel URL:    " + panel + "\n" +
         "IP Address:                  " + values[0] + "\n" +
         "Subnet Mask:                 " + values[1] + "\n" +
         "Gateway IP Address:          " + values[2] + "\n" +
         "DNS 1:                       " + values[3] + "\n" +
         "DNS 2:                       " + values[4] + "\n\n" + kMenu + kPrompt;
}

std::string info() {
  // What kFullConfig must produce; the panel address is IPADDR with https in front and port 8443
  // behind.
  return infoScreen("https://192.168.10.20:8443",
                    {"192.168.10.20", "255.255.255.0", "192.168.10.1", "9.9.9.9", "1.1.1.1"});
}

class MainRoutineTest : public ::testing::Test {
 protected:
  // Starts from a finished first run with a complete configuration; tests that need another state
  // overwrite or remove these files before run.
  void SetUp() override {
    service.setFile(kMarker, "1");
    service.setFile(kConfig, kFullConfig);
  }

  // Builds a fresh MainRoutine for each call; what must last between runs is in `service`.
  void run() { MainRoutine(console, service).execute(); }

  FakeConsole console;
  FakeApplianceService service;
};

TEST(MainRoutineBannerTest, SixArtRowsOf35AllowedCharactersThenProductName) {
  std::vector<std::string> lines;
  std::stringstream banner{std::string(MainRoutine::BANNER)};
  for (std::string line; std::getline(banner, line);) lines.push_back(line);
  // Fatal on a mismatch, because the loop below indexes the lines.
  ASSERT_EQ(lines.size(), 7U);
  for (std::size_t row = 0; row < 6; ++row) {
    EXPECT_EQ(lines[row].size(), 35U) << "row " << row;
    EXPECT_EQ(lines[row].find_first_not_of(" _|/\\()'`,"), std::string::npos) << "row " << row;
  }
  EXPECT_EQ(lines[6], "Zorvane Managed");
  // getline drops a final line end, so the seven lines alone would not show one.
  EXPECT_NE(std::string(MainRoutine::BANNER).back(), '\n');
}

TEST_F(MainRoutineTest, FinishedFirstRunShowsInformationScreenAndExits) {
  // Input is typed ahead: 3 chooses Exit and Y confirms it, which makes run return.
  console.type({"3", "Y"});
  run();
  EXPECT_EQ(console.screen(), info() + "3\n" + kClear + kExitQuestion + "Y\n");
  // A finished first run must not write the marker again.
  EXPECT_TRUE(service.writes().empty());
}

struct InfoCase {
  const char* name;
  std::string config;
  std::string panel;
  std::vector<std::string> values;
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.name; }

class MainRoutineInfoTest : public MainRoutineTest,
                            public ::testing::WithParamInterface<InfoCase> {};

TEST_P(MainRoutineInfoTest, ShowsPanelAddressAndSettings) {
  service.setFile(kConfig, GetParam().config);
  console.type({"3", "Y"});
  run();
  EXPECT_EQ(console.screen(), infoScreen(GetParam().panel, GetParam().values) + "3\n" + kClear +
                                  kExitQuestion + "Y\n");
}

// Shown for a key that is absent; a key present with an empty value shows as empty.
constexpr const char* kNot = "NETWORK NOT CONFIGURED";

// The first two cases show the difference: without IPADDR the panel line carries the notice, while
// "IPADDR=" gives an address with no host before the port.
INSTANTIATE_TEST_SUITE_P(
    Files, MainRoutineInfoTest,
    ::testing::Values(InfoCase{"IpAddressAbsent",
                               "NETMASK=255.0.0.0\nGATEWAY=10.0.0.1\nDNS1=10.0.0.2\n",
                               kNot,
                               {kNot, "255.0.0.0", "10.0.0.1", "10.0.0.2", kNot}},
                      InfoCase{
                          "IpAddressEmpty",
                          "IPADDR=\nNETMASK=255.0.0.0\nGATEWAY=10.0.0.1\nDNS1=10.0.0.2\nDNS2=\n",
                          "https://:8443",
                          {"", "255.0.0.0", "10.0.0.1", "10.0.0.2", ""}},
                      InfoCase{"EmptyFile", "", kNot, {kNot, kNot, kNot, kNot, kNot}},
                      // a value from the file is an argument, never a format
                      InfoCase{"PercentInValue",
                               "IPADDR=%s%d\nNETMASK=%\nGATEWAY=a\nDNS1=b\nDNS2=c\n",
                               "https://%s%d:8443",
                               {"%s%d", "%", "a", "b", "c"}}),
    caseName);

TEST_F(MainRoutineTest, MissingConfigurationFailsAfterClear) {
  service.removeFile(kConfig);
  // The errno value is compared too, so the system cause must survive along with the message.
  EXPECT_EQ(errorRaisedBy([&] { run(); }), (RaisedError{"Error reading from file", ENOENT}));
  // The clear comes before the file is read, so the screen holds that and nothing else.
  EXPECT_EQ(console.screen(), kClear);
}

TEST_F(MainRoutineTest, MissingMarkerFailsBeforeAnythingIsShown) {
  service.removeFile(kMarker);
  EXPECT_THROW(run(), std::runtime_error);
  // The marker is read before the first clear, so a missing one leaves the screen untouched.
  EXPECT_EQ(console.screen(), "");
}

struct MarkerCase {
  const char* name;
  const char* content;
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const MarkerCase& c, std::ostream* out) { *out << c.name; }

class MainRoutineMarkerTest : public MainRoutineTest,
                              public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MainRoutineMarkerTest, UnfinishedFirstRunRunsPasswordRoutineThenWritesMarker) {
  service.setFile(kMarker, GetParam().content);
  // The new-password entries run out, so the password stays; the first run still ends.
  console.type({"", "current", "a", "b", "c", "d", ""}).endOfInput();
  // Seven entries take the routine through the welcome pause, the existing password, four refused
  // new ones and the exhaustion pause; the menu prompt then meets the end of input.
  EXPECT_THROW(run(), EndOfInputException);
  // Passwords are not echoed, so just their line ends appear; the Enter at each pause shows as
  // "\n".
  EXPECT_EQ(console.screen(),
            welcome() + "\n" + kClear + "Enter existing password: \n" +
                "Enter new password: \nBAD PASSWORD: The password is shorter than 8 characters\n"
                "Enter new password: \nBAD PASSWORD: The password is shorter than 8 characters\n"
                "Enter new password: \nBAD PASSWORD: The password is shorter than 8 characters\n"
                "Enter new password: \nBAD PASSWORD: The password is shorter than 8 characters\n"
                "Have exhausted maximum number of retries for service\n" +
                kPause + "\n" + info());
  EXPECT_EQ(service.file(kMarker), "1");
  // One write in all: the marker is set once, even though the password did not change.
  EXPECT_EQ(service.writes(), std::vector<std::string>{kMarker});

  // The next start goes straight to the information screen.
  FakeConsole next;
  next.type({"3", "y"});
  // A second console on the same service shows that the marker lasts beyond the first routine
  // object.
  MainRoutine(next, service).execute();
  EXPECT_EQ(next.screen(), info() + "3\n" + kClear + kExitQuestion + "y\n");
}

// The content is compared without trimming or number parsing: "1\n" and " 1" count as unfinished
// just like "0" and an empty file.
INSTANTIATE_TEST_SUITE_P(Contents, MainRoutineMarkerTest,
                         ::testing::Values(MarkerCase{"OneAndLineEnd", "1\n"},
                                           MarkerCase{"BlankAndOne", " 1"}, MarkerCase{"Zero", "0"},
                                           MarkerCase{"Empty", ""}),
                         caseName);

TEST_F(MainRoutineTest, FirstRunWithChangedPasswordWritesMarker) {
  service.setFile(kMarker, "0");
  console.type({"", "current", "new password", "new password", "3", "Y"});
  run();
  // The change command must be the last one issued and gets the new password twice, as entry and
  // repetition.
  EXPECT_EQ(service.commands().back(),
            (FakeApplianceService::CommandCall{kChange, {"new password", "new password"}}));
  EXPECT_EQ(service.file(kMarker), "1");
}

struct UnfinishedCase {
  const char* name;
  std::vector<std::string> lines;  // typed before the end of input
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const UnfinishedCase& c, std::ostream* out) { *out << c.name; }

class MainRoutineFirstRunEndOfInputTest : public MainRoutineTest,
                                          public ::testing::WithParamInterface<UnfinishedCase> {};

TEST_P(MainRoutineFirstRunEndOfInputTest, LeavesMarkerUnwritten) {
  service.setFile(kMarker, "0");
  console.type(GetParam().lines).endOfInput();
  EXPECT_THROW(run(), EndOfInputException);
  EXPECT_EQ(service.file(kMarker), "0");
  EXPECT_TRUE(service.writes().empty());
}

// Each case gets one question or pause further. ExhaustionPause types six entries, so input ends
// at the last pause; in the marker test above a seventh, empty entry gets past it and the marker
// is written.
INSTANTIATE_TEST_SUITE_P(
    Places, MainRoutineFirstRunEndOfInputTest,
    ::testing::Values(UnfinishedCase{"WelcomePause", {}}, UnfinishedCase{"ExistingPassword", {""}},
                      UnfinishedCase{"NewPassword", {"", "current"}},
                      UnfinishedCase{"ExhaustionPause", {"", "current", "a", "b", "c", "d"}}),
    caseName);

TEST_F(MainRoutineTest, FirstRunPasswordFailureLeavesMarkerUnwritten) {
  service.setFile(kMarker, "0");
  // A failed change, unlike used-up retries, must not count as a finished first run.
  service.scriptCommand(kChange, {1, "", "passwd: failure\n"});
  console.type({"", "current", "new password", "new password"});
  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_EQ(service.file(kMarker), "0");
}

TEST_F(MainRoutineTest, FailedMarkerWriteEndsConsole) {
  service.setFile(kMarker, "0");
  // The password part completes here; what fails is the write after it, and that error must leave
  // the routine.
  service.failWritesTo(kMarker);
  console.type({"", "current", "a", "b", "c", "d", ""});
  EXPECT_EQ(errorRaisedBy([&] { run(); }), (RaisedError{"Error writing to file", ENOSPC}));
}

struct InvalidCase {
  const char* name;
  std::string entry;
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const InvalidCase& c, std::ostream* out) { *out << c.name; }

class MainRoutineInvalidEntryTest : public MainRoutineTest,
                                    public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(MainRoutineInvalidEntryTest, PrintsOnlyMessageAndPromptAgain) {
  console.type({GetParam().entry}).endOfInput();
  EXPECT_THROW(run(), EndOfInputException);
  // No clear and no new information screen follow a refused entry, just the message and the
  // prompt.
  EXPECT_EQ(console.screen(), info() + GetParam().entry + "\n" + kInvalid + kPrompt);
}

// Entries must match without trimming or case folding. 2147483648 is one above the largest signed
// 32-bit value; 4294967298 is 2^32 + 2, which would turn into menu item 2 if cut to 32 bits. The
// superscript two is not a decimal digit in Unicode.
INSTANTIATE_TEST_SUITE_P(
    Entries, MainRoutineInvalidEntryTest,
    ::testing::Values(
        InvalidCase{"LeadingBlank", " 1"}, InvalidCase{"TrailingBlank", "1 "},
        InvalidCase{"Zero", "0"}, InvalidCase{"Four", "4"}, InvalidCase{"MinusOne", "-1"},
        InvalidCase{"MinusZero", "-0"}, InvalidCase{"Decimal", "1.0"}, InvalidCase{"Empty", ""},
        InvalidCase{"PlusAlone", "+"}, InvalidCase{"Overflow", "2147483648"},
        InvalidCase{"TwoOnceCutTo32Bits", "4294967298"},
        InvalidCase{"MathematicalBoldTwo", "\xF0\x9D\x9F\x90"},  // beyond the BMP
        InvalidCase{"SuperscriptTwo", "\xC2\xB2"}, InvalidCase{"WordInCapitals", "SSH-SERVICE-ON"},
        InvalidCase{"WordAndTrailingBlank", "ssh-service-on "},
        InvalidCase{"BlankAndWord", " ssh-service-on"},
        InvalidCase{"WordCapitalised", "Ssh-service-status"}, InvalidCase{"WordCut", "ssh-service"},
        InvalidCase{"WordAndTab", "zorvane-user-account-lock-remove\t"},
        InvalidCase{"Exit", "exit"}),
    caseName);

TEST_F(MainRoutineTest, AsksAgainWithoutLimitAfterInvalidEntries) {
  console.type({"x", "9", "", "3", "Y"});
  run();
  EXPECT_EQ(console.screen(), info() + "x\n" + kInvalid + kPrompt + "9\n" + kInvalid + kPrompt +
                                  "\n" + kInvalid + kPrompt + "3\n" + kClear + kExitQuestion +
                                  "Y\n");
  // One clear for the information screen and one for the exit question; the three refused entries
  // add none.
  EXPECT_EQ(console.clears(), 2);
}

struct EntryCase {
  const char* name;
  std::string entry;
  std::string routineStart;  // what the chosen routine shows before it meets the end of input
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

class MainRoutineEntryTest : public MainRoutineTest,
                             public ::testing::WithParamInterface<EntryCase> {};

// End of input inside the action ends only the action: the menu comes back and the prompt
// reads again (here it meets the end of input for good).
TEST_P(MainRoutineEntryTest, RunsChosenRoutineAndReturnsToMenuAtEndOfInput) {
  // The first end of input stops the chosen routine, the second stops the menu prompt.
  console.type({GetParam().entry}).endOfInput().endOfInput();
  EXPECT_THROW(run(), EndOfInputException);
  EXPECT_EQ(console.screen(),
            info() + GetParam().entry + "\n" + kClear + GetParam().routineStart + info());
  // Both ends must have been consumed, which proves the prompt read again.
  EXPECT_EQ(console.pendingInput(), 0U);
}

constexpr const char* kPasswordStart = "Enter existing password: \n";
// The default in brackets is the IPADDR of kFullConfig.
constexpr const char* kNetworkStart =
    "Configure Network\n\nLeaving answer blank uses default value shown in [].\n"
    "Type 'exit' at anytime to exit the wizard.\n\nEnter the IP Address [192.168.10.20]: ";

// Numbers may carry a plus sign, leading zeros or decimal digits of other scripts, such as
// Arabic-Indic and fullwidth; command words must be typed exactly. The expected start follows the
// clear and runs up to the point where the routine waits for input.
INSTANTIATE_TEST_SUITE_P(
    Entries, MainRoutineEntryTest,
    ::testing::Values(
        EntryCase{"One", "1", kNetworkStart}, EntryCase{"ZeroOne", "01", kNetworkStart},
        EntryCase{"PlusOne", "+1", kNetworkStart},
        EntryCase{"ArabicIndicOne", "\xD9\xA1", kNetworkStart},
        EntryCase{"Two", "2", kPasswordStart}, EntryCase{"ZeroTwo", "02", kPasswordStart},
        EntryCase{"PlusTwo", "+2", kPasswordStart},
        EntryCase{"FullwidthTwo", "\xEF\xBC\x92", kPasswordStart},
        EntryCase{"ArabicIndicTwo", "\xD9\xA2", kPasswordStart},
        EntryCase{"Three", "3", kExitQuestion}, EntryCase{"ZeroZeroThree", "003", kExitQuestion},
        EntryCase{"PlusThree", "+3", kExitQuestion},
        EntryCase{"ExtendedArabicIndicThree", "\xDB\xB3", kExitQuestion},
        EntryCase{"SSHServiceOn", "ssh-service-on", "Turn SSH on. Are you sure (Y/N) [N]: "},
        EntryCase{"SSHServiceOff", "ssh-service-off", "Turn SSH off. Are you sure (Y/N) [N]: "},
        EntryCase{"SSHServiceStatus", "ssh-service-status",
                  std::string("SSH Service Status: OFF\n") + kPause},
        EntryCase{"AccountLockRemove", "zorvane-user-account-lock-remove",
                  "Remove account lock for zorvane-user, are you sure (Y/N) [N]: "}),
    caseName);

TEST_F(MainRoutineTest, OtherErrorInActionPassesOut) {
  service.scriptCommand(kChange, {1, "", "passwd: failure\n"});
  console.type({"2", "current", "new password", "new password"});
  // Unlike the end of input, a failed command is not absorbed by the menu. The 0 stands where
  // other cases expect an errno value.
  EXPECT_EQ(errorRaisedBy([&] { run(); }),
            (RaisedError{"Failed to update password for zorvane-user", 0}));
}

TEST_F(MainRoutineTest, SuccessfulPasswordResetReturnsStraightToMenu) {
  console.type({"2", "current", "new password", "new password", "3", "Y"});
  run();
  // No pause stands between the last password line and the next information screen.
  EXPECT_EQ(console.screen(), info() + "2\n" + kClear +
                                  "Enter existing password: \nEnter new password: \n"
                                  "Re-enter new password: \n" +
                                  info() + "3\n" + kClear + kExitQuestion + "Y\n");
}

struct AnswerCase {
  const char* name;
  std::string answer;
  bool exits;
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class MainRoutineExitTest : public MainRoutineTest,
                            public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MainRoutineExitTest, EndsOnlyOnYesElseShowsMenuAgain) {
  // The second "3" and "Y" are the way out for answers that do not exit; after a yes they stay
  // unread, hence 2 pending below.
  console.type({"3", GetParam().answer, "3", "Y"});
  run();
  std::string expected = info() + "3\n" + kClear + kExitQuestion + GetParam().answer + "\n";
  if (!GetParam().exits) expected += info() + "3\n" + kClear + kExitQuestion + "Y\n";
  EXPECT_EQ(console.screen(), expected);
  EXPECT_EQ(console.pendingInput(), GetParam().exits ? 2U : 0U);
}

// The single letter Y in either case confirms: "yes" and a y with a blank beside it are refusals,
// as is an empty answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, MainRoutineExitTest,
    ::testing::Values(AnswerCase{"CapitalY", "Y", true}, AnswerCase{"SmallY", "y", true},
                      AnswerCase{"Yes", "yes", false}, AnswerCase{"BlankAndY", " y", false},
                      AnswerCase{"YAndBlank", "y ", false}, AnswerCase{"N", "N", false},
                      AnswerCase{"Empty", "", false}),
    caseName);

}  // namespace
}  // namespace console::routines
