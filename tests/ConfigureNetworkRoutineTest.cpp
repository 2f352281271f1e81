/*
 * Plays complete wizard sessions against a fake console and a fake appliance service, then
 * compares the screen text, the interface file and the recorded commands. The expected text is
 * assembled by small helpers from the same five values that the file builder uses, so one array
 * describes a session's prompts, summary and stored result. The interface file has to exist before
 * the routine is constructed, because construction reads the defaults; answers have to be typed
 * before it executes. Table-driven tests create new fakes for each case, so scripts and records do
 * not mix.
 */
#include "console/routines/ConfigureNetworkRoutine.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/config/NetworkConfigUtil.h"
#include "console/system/AppliancePaths.h"
#include "console/terminal/EndOfInputException.h"
#include "fakes/FakeApplianceService.h"
#include "fakes/FakeConsole.h"
#include "support/CaseName.h"
#include "support/RaisedError.h"
#include "support/ScreenTexts.h"

namespace console::routines {
namespace {

using namespace std::string_literals;
using test::caseName;
using test::errorRaisedBy;
using test::FakeApplianceService;
using test::FakeConsole;
using test::kClear;
using test::kInvalidEntry;
using test::kPause;
using test::RaisedError;
using Values = std::array<std::string, 5>;

// The path comes from the program's own constant, whereas the two commands below are spelled out,
// so a changed command line fails these tests and a moved file does not.
constexpr const char* kPath = AppliancePaths::kInterfaceFile;
constexpr const char* kIfdown = "sudo /usr/sbin/ifdown eth0";
constexpr const char* kIfup = "sudo /usr/sbin/ifup eth0";
// Expected once per session, directly after the clear; starting over does not print it again.
constexpr const char* kInstructions =
    "Configure Network\n"
    "\n"
    "Leaving answer blank uses default value shown in [].\n"
    "Type 'exit' at anytime to exit the wizard.\n"
    "\n";
// The index is the question number and matches the order of Values. The %s marks where prompt()
// puts the current value; it is not passed to a printf-style function.
constexpr std::array<const char*, 5> kPrompts = {
    "Enter the IP Address [%s]: ", "Enter the Subnet Mask [%s]: ", "Enter the Gateway [%s]: ",
    "Enter the DNS 1 [%s]: ", "Enter the DNS 2 (optional) [%s]: "};

// The interface file in the form the wizard writes it.
std::string ifcfg(const Values& v) {
  // Serves as both the starting file and the expected result, so a session of blank answers must
  // reproduce its input exactly. It has 13 lines, the number that the ordering test expects to be
  // written.
  return "DEVICE=eth0\nONBOOT=yes\nBOOTPROTO=static\nIPADDR=" + v[0] + "\nNETMASK=" + v[1] +
         "\nGATEWAY=" + v[2] + "\nTYPE=Ethernet\nUSERCTL=no\nPEERDNS=yes\nIPV6INIT=no\n" +
         "NM_CONTROLLED=yes\nDNS1=" + v[3] + "\nDNS2=" + v[4] + "\n";
}

// Replaces the two characters of %s once, so a value that itself contained %s would stay as it is.
// An empty value leaves "[]".
std::string prompt(std::size_t question, const std::string& current) {
  std::string text = kPrompts.at(question);
  return text.replace(text.find("%s"), 2, current);
}

// One question as the screen shows it: the prompt and the echoed answer.
std::string asked(std::size_t question, const std::string& current, const std::string& answer) {
  return prompt(question, current) + answer + "\n";
}

// Labels are padded to 24 characters so that the values line up: "Gateway IP Address:" has 19 and
// gets 5 blanks. The text stops before the option prompt, because an invalid choice repeats that
// prompt without the summary.
std::string summary(const Values& v) {
  std::string text = "\nNetwork configuration summary:\n\n";
  text += "IP Address:             " + v[0] + "\n";
  text += "Subnet Mask:            " + v[1] + "\n";
  text += "Gateway IP Address:     " + v[2] + "\n";
  text += "DNS 1:                  " + v[3] + "\n";
  text += "DNS 2:                  " + v[4] + "\n";
  text += "\nIs this correct?\n\n1) Yes\n2) No, start over\n3) Exit without saving\n\n";
  return text;
}

class ConfigureNetworkRoutineTest : public ::testing::Test {
 protected:
  // The values are members with initialisers, so they are ready by the time SetUp builds the file
  // from them.
  void SetUp() override { service.setFile(kPath, ifcfg(kCurrent)); }

  // Construction and execution happen back to back here. A test that has to change the file
  // between the two builds its own routine.
  void run() {
    ConfigureNetworkRoutine routine(console, service);
    routine.execute();
  }

  // The expected restart is down before up, each command with no input lines.
  [[nodiscard]] std::vector<FakeApplianceService::CommandCall> restart() const {
    return {{kIfdown, {}}, {kIfup, {}}};
  }

  // What the fixture's file holds; five blank answers take it over unchanged.
  const Values kCurrent = {"192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8.8", "8.8.4.4"};
  // Takes the wizard through the five questions; a script still has to add a menu choice and, for
  // the pause, one more line.
  const std::vector<std::string> kBlanks = {"", "", "", "", ""};
  FakeConsole console;
  FakeApplianceService service;
};

TEST_F(ConfigureNetworkRoutineTest, SaveShowsTheWholeScreenThenWritesAndRestarts) {
  const Values typed = {"10.0.0.2", "255.0.0.0", "10.0.0.1", "1.1.1.1", "1.0.0.1"};
  // The five values answer the questions, "1" saves and the empty line ends the pause. Nothing may
  // be left over, which the pending count checks below.
  console.type({typed.begin(), typed.end()}).type({"1", ""});
  run();

  std::string expected = std::string(kClear) + kInstructions;
  for (std::size_t i = 0; i < 5; ++i) expected += asked(i, kCurrent.at(i), typed.at(i));
  expected +=
      summary(typed) + "Enter an option: 1\n" + "\nNetwork configuration updated\n" + kPause + "\n";
  EXPECT_EQ(console.screen(), expected);
  EXPECT_EQ(service.file(kPath), ifcfg(typed));
  EXPECT_EQ(service.writes(), std::vector<std::string>{kPath});
  EXPECT_EQ(service.commands(), restart());
  EXPECT_EQ(console.clears(), 1);
  EXPECT_EQ(console.pendingInput(), 0U);
  // Every value of the summary starts in column 25.
  for (const auto& value : typed) {
    // The search runs from the end because each value also appears earlier as an echoed answer;
    // its last occurrence is the one in the summary. Subtracting the preceding line feed and 1
    // leaves the number of characters before the value.
    const auto at = console.screen().rfind(value);
    EXPECT_EQ(at - console.screen().rfind('\n', at) - 1, 24U) << value;
  }
}

TEST_F(ConfigureNetworkRoutineTest, MissingKeysOfferZeroAddressesAndAnEmptyDns2) {
  service.setFile(kPath, "DEVICE=eth0\nONBOOT=yes\n");
  console.type(kBlanks).type({"1", ""});
  run();

  const Values defaults = {"0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", ""};
  std::string expected = std::string(kClear) + kInstructions;
  for (std::size_t i = 0; i < 5; ++i) expected += asked(i, defaults.at(i), "");
  expected += summary(defaults);
  EXPECT_EQ(console.screen().substr(0, expected.size()), expected);
  // These two literals do not go through the helpers, so a mistake in prompt() or summary() cannot
  // hide a wrong empty value.
  EXPECT_NE(console.screen().find("Enter the DNS 2 (optional) []: \n"), std::string::npos);
  EXPECT_NE(console.screen().find("\nDNS 2:                  \n"), std::string::npos);
  EXPECT_EQ(service.file(kPath), ifcfg(defaults));
}

TEST_F(ConfigureNetworkRoutineTest, EmptyAndHandEditedValuesAreOfferedAndTakenUntested) {
  // A present key with an empty value is an empty default, not the zero address; a value that
  // is no address is what the file holds now, so a blank answer keeps it.
  service.setFile(kPath, "IPADDR=\nNETMASK=255.255.255.0\nGATEWAY=10.0.0.300\nDNS1=\nDNS2=\n");
  console.type(kBlanks).type({"1", ""});
  run();

  const Values current = {"", "255.255.255.0", "10.0.0.300", "", ""};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(console.prompts().at(i), prompt(i, current.at(i))) << i;
  }
  EXPECT_EQ(service.file(kPath), ifcfg(current));
}

// The exception comes from the constructor, before execute() could clear the screen, hence a
// screen without even the clear text.
TEST_F(ConfigureNetworkRoutineTest, UnreadableFileFailsConstructionBeforeAnyOutput) {
  service.removeFile(kPath);
  EXPECT_THROW(ConfigureNetworkRoutine(console, service), std::runtime_error);
  EXPECT_EQ(console.screen(), "");
}

// How the questions treat one answer.
enum class Outcome { kDefault, kTaken, kExit, kInvalid };
// The answer is kept as raw text because blanks, letter case and line ends decide the outcome.
struct AnswerCase {
  const char* name;
  std::string answer;
  Outcome outcome;
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class ConfigureNetworkAnswerTest : public ConfigureNetworkRoutineTest,
                                   public ::testing::WithParamInterface<AnswerCase> {};

// Repeats one answer at each of the five questions, so a rule applied to some of them and not to
// others shows up, with the question number in the trace.
TEST_P(ConfigureNetworkAnswerTest, EveryQuestionTreatsTheAnswerAlike) {
  const std::string& answer = GetParam().answer;
  const Outcome outcome = GetParam().outcome;
  for (std::size_t question = 0; question < 5; ++question) {
    SCOPED_TRACE(question);
    // New fakes for each question: the fixture's console would keep the earlier screen text, and
    // its service the earlier writes.
    FakeConsole screen;
    FakeApplianceService gateway;
    gateway.setFile(kPath, ifcfg(kCurrent));
    for (std::size_t i = 0; i < question; ++i) screen.type({""});
    screen.type({answer});
    // A refused answer is asked again; the blank answer that follows takes the default.
    if (outcome == Outcome::kInvalid) screen.type({""});
    if (outcome == Outcome::kExit) {
      // The first line confirms the exit and the second ends the pause; the remaining questions
      // are never asked.
      screen.type({"exit", ""});
    } else {
      for (std::size_t i = question + 1; i < 5; ++i) screen.type({""});
      screen.type({"1", ""});
    }
    ConfigureNetworkRoutine(screen, gateway).execute();

    std::string expected = std::string(kClear) + kInstructions;
    for (std::size_t i = 0; i < question; ++i) expected += asked(i, kCurrent.at(i), "");
    expected += asked(question, kCurrent.at(question), answer);
    // A confirmed exit skips the summary, so the iteration ends here after checking that nothing
    // was written or run.
    if (outcome == Outcome::kExit) {
      expected +=
          "Please re-type exit to confirm: exit\nExiting Network Configuration\n"s + kPause + "\n";
      EXPECT_EQ(screen.screen(), expected);
      EXPECT_TRUE(gateway.writes().empty());
      EXPECT_TRUE(gateway.commands().empty());
      continue;
    }
    if (outcome == Outcome::kInvalid) {
      expected += kInvalidEntry + asked(question, kCurrent.at(question), "");
    }
    for (std::size_t i = question + 1; i < 5; ++i) expected += asked(i, kCurrent.at(i), "");
    Values stored = kCurrent;
    if (outcome == Outcome::kTaken) stored.at(question) = answer;
    expected +=
        summary(stored) + "Enter an option: 1\n\nNetwork configuration updated\n" + kPause + "\n";
    EXPECT_EQ(screen.screen(), expected);
    EXPECT_EQ(gateway.file(kPath), ifcfg(stored));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfigureNetworkAnswerTest,
    ::testing::Values(AnswerCase{"Empty", "", Outcome::kDefault},
                      AnswerCase{"Blank", " ", Outcome::kDefault},
                      AnswerCase{"TabsAndBlanks", "\t  \t", Outcome::kDefault},
                      AnswerCase{"EveryWhiteSpace", " \t\n\v\f\r", Outcome::kDefault},
                      AnswerCase{"Exit", "exit", Outcome::kExit},
                      AnswerCase{"ExitInCapitals", "EXIT", Outcome::kInvalid},
                      AnswerCase{"ExitCapitalised", "Exit", Outcome::kInvalid},
                      AnswerCase{"BlankAndExit", " exit", Outcome::kInvalid},
                      AnswerCase{"ExitAndBlank", "exit ", Outcome::kInvalid},
                      AnswerCase{"LeadingZeros", "010.001.000.255", Outcome::kTaken},
                      AnswerCase{"AllZeros", "0.0.0.0", Outcome::kTaken},
                      AnswerCase{"AllOnes", "255.255.255.255", Outcome::kTaken},
                      AnswerCase{"MixedLeadingZeros", "7.07.007.199", Outcome::kTaken},
                      AnswerCase{"PartOver255", "256.1.1.1", Outcome::kInvalid},
                      AnswerCase{"FourDigitPart", "1.1.1.0255", Outcome::kInvalid},
                      AnswerCase{"ThreeParts", "1.2.3", Outcome::kInvalid},
                      AnswerCase{"FiveParts", "1.2.3.4.5", Outcome::kInvalid},
                      AnswerCase{"PrefixLength", "1.2.3.4/24", Outcome::kInvalid},
                      AnswerCase{"TrailingDot", "1.2.3.4.", Outcome::kInvalid},
                      AnswerCase{"LetterInPart", "1a2.3.4", Outcome::kInvalid},
                      AnswerCase{"LeadingBlank", " 1.2.3.4", Outcome::kInvalid},
                      AnswerCase{"TrailingBlank", "1.2.3.4 ", Outcome::kInvalid},
                      AnswerCase{"TrailingLineFeed", "1.2.3.4\n", Outcome::kInvalid},
                      AnswerCase{"FullwidthDigit", "\xEF\xBC\x91.2.3.4", Outcome::kInvalid},
                      AnswerCase{"Word", "one", Outcome::kInvalid}),
    caseName);

TEST_F(ConfigureNetworkRoutineTest, RefusedAnswersRepeatTheSameQuestionWithoutLimit) {
  // Two blanks lead to the gateway question, three answers are refused there, and the rest are the
  // exit, its confirmation and the pause.
  console.type({"", "", "x", "1.2.3", "256.0.0.0", "exit", "exit", ""});
  run();

  // Searching for one unbroken text proves that nothing comes between the refusals: no clear, no
  // instructions and no return to the first question.
  EXPECT_NE(console.screen().find(
                asked(2, kCurrent[2], "x") + kInvalidEntry + asked(2, kCurrent[2], "1.2.3") +
                kInvalidEntry + asked(2, kCurrent[2], "256.0.0.0") + kInvalidEntry +
                asked(2, kCurrent[2], "exit") + "Please re-type exit to confirm: exit\n" +
                "Exiting Network Configuration\n" + kPause + "\n"),
            std::string::npos)
      << console.screen();
  EXPECT_EQ(console.clears(), 1);
  EXPECT_TRUE(service.writes().empty());
}

TEST_F(ConfigureNetworkRoutineTest, StartOverAsksBelowWithTheDefaultsReadAtConstruction) {
  const Values first = {"10.0.0.2", "255.0.0.0", "10.0.0.1", "1.1.1.1", "1.0.0.1"};
  console.type({first.begin(), first.end()}).type({"2", ""});
  // The file changes behind the wizard's back: the second pass still offers what it read.
  console.type(kBlanks).type({"1", ""});
  ConfigureNetworkRoutine routine(console, service);
  service.setFile(kPath, ifcfg({"9.9.9.9", "9.9.9.9", "9.9.9.9", "9.9.9.9", "9.9.9.9"}));
  routine.execute();

  std::string secondPass;
  for (std::size_t i = 0; i < 5; ++i) secondPass += asked(i, kCurrent.at(i), "");
  // The second pass follows the pause directly and again offers the original values, not those
  // typed in the first pass.
  EXPECT_NE(console.screen().find(summary(first) + "Enter an option: 2\n" +
                                  "Starting Network Configuration over...\n" + kPause + "\n" +
                                  secondPass + summary(kCurrent) + "Enter an option: 1\n"),
            std::string::npos)
      << console.screen();
  EXPECT_EQ(console.clears(), 1);
  // Equal first and last positions mean that the instructions were not printed a second time.
  EXPECT_EQ(console.screen().find(kInstructions), console.screen().rfind(kInstructions));
  EXPECT_EQ(service.file(kPath), ifcfg(kCurrent));
  EXPECT_EQ(service.commands(), restart());
}

// What the summary's prompt does with one answer.
enum class Choice { kSave, kStartOver, kLeave };

// The choice is read as a number and not compared as text, so "1", "001" and "+1" select the same
// action. What follows the echoed answer is compared up to the end of the screen, which pins down
// the action taken.
TEST_F(ConfigureNetworkRoutineTest, ChoicesAcceptSignedDecimalNumbersOneToThree) {
  const std::vector<std::pair<std::string, Choice>> cases = {
      {"1", Choice::kSave},       {"01", Choice::kSave},           {"001", Choice::kSave},
      {"+1", Choice::kSave},      {"\xEF\xBC\x91", Choice::kSave}, {"2", Choice::kStartOver},
      {"+2", Choice::kStartOver}, {"02", Choice::kStartOver},      {"3", Choice::kLeave},
      {"03", Choice::kLeave},     {"+3", Choice::kLeave}};
  for (const auto& [answer, choice] : cases) {
    SCOPED_TRACE(answer);
    FakeConsole screen;
    FakeApplianceService gateway;
    gateway.setFile(kPath, ifcfg(kCurrent));
    screen.type(kBlanks).type({answer, ""});
    // Starting over leads back to the first question, so the script needs an exit, its
    // confirmation and a pause line to finish.
    if (choice == Choice::kStartOver) screen.type({"exit", "exit", ""});
    ConfigureNetworkRoutine(screen, gateway).execute();

    const std::string after = summary(kCurrent) + "Enter an option: " + answer + "\n";
    const std::string& text = screen.screen();
    // Must stop the test when the text is absent: npos plus the length would wrap round to a
    // meaningless offset in the next statement.
    ASSERT_NE(text.find(after), std::string::npos) << text;
    const std::string rest = text.substr(text.find(after) + after.size());
    switch (choice) {
      case Choice::kSave:
        EXPECT_EQ(rest, "\nNetwork configuration updated\n"s + kPause + "\n");
        EXPECT_EQ(gateway.commands(), restart());
        break;
      case Choice::kStartOver:
        EXPECT_EQ(rest, "Starting Network Configuration over...\n"s + kPause + "\n" +
                            asked(0, kCurrent[0], "exit") +
                            "Please re-type exit to confirm: exit\n" +
                            "Exiting Network Configuration\n" + kPause + "\n");
        EXPECT_TRUE(gateway.writes().empty());
        break;
      case Choice::kLeave:
        EXPECT_EQ(rest, "Exiting Network Configuration without saving...\n"s + kPause + "\n");
        EXPECT_TRUE(gateway.writes().empty());
        EXPECT_TRUE(gateway.commands().empty());
        break;
    }
  }
}

TEST_F(ConfigureNetworkRoutineTest, InvalidChoicesRepeatOnlyThePrompt) {
  // An empty answer is invalid here, unlike at the questions, where it takes the default. The last
  // entry mixes an ordinary and a fullwidth digit, which read as 11 would be out of range just
  // like "12".
  const std::vector<std::string> invalid = {" 1", "1 ", "",   "one", "1.0", "0",
                                            "4",  "12", "-1", "-0",  "+",   "1\xEF\xBC\x91"};
  console.type(kBlanks).type(invalid).type({"3", ""});
  run();

  std::string expected = summary(kCurrent);
  for (const auto& answer : invalid)
    expected += "Enter an option: " + answer + "\n" + kInvalidEntry;
  expected +=
      "Enter an option: 3\nExiting Network Configuration without saving...\n"s + kPause + "\n";
  const std::string& text = console.screen();
  // Compares the end of the screen; the minimum keeps the subtraction from wrapping below zero
  // when the screen is shorter than expected, so the test fails with a readable difference.
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), expected.size())), expected);
  EXPECT_EQ(text.find("Network configuration summary:"),
            text.rfind("Network configuration summary:"));
  EXPECT_TRUE(service.writes().empty());
}

TEST_F(ConfigureNetworkRoutineTest, OnlyTheExactWordConfirmsTheExit) {
  console.type({"exit", "exit", ""});
  run();
  EXPECT_EQ(console.screen(), std::string(kClear) + kInstructions + asked(0, kCurrent[0], "exit") +
                                  "Please re-type exit to confirm: exit\n" +
                                  "Exiting Network Configuration\n" + kPause + "\n");

  // The confirmation is as strict as the exit word itself: case, surrounding blanks and an empty
  // line all count as a refusal.
  for (const std::string answer : {"EXIT", "Exit", " exit", "exit ", ""}) {
    SCOPED_TRACE(answer);
    FakeConsole screen;
    FakeApplianceService gateway;
    gateway.setFile(kPath, ifcfg(kCurrent));
    // The refused confirmation starts over at once; the second "exit" is then confirmed.
    screen.type({"", "exit", answer, "exit", "exit", ""});
    ConfigureNetworkRoutine(screen, gateway).execute();
    // The first question follows the refusal without a pause. With "EXIT", for example, the
    // session goes from the subnet mask question back to the IP address, where the default is
    // unchanged.
    EXPECT_NE(screen.screen().find(asked(1, kCurrent[1], "exit") +
                                   "Please re-type exit to confirm: " + answer + "\n" +
                                   "Invalid entry, restarting Network Configuration...\n" +
                                   asked(0, kCurrent[0], "exit")),
              std::string::npos)
        << screen.screen();
    // Six lines were typed and six must be read; an extra pause after the refusal would take one
    // of them and leave the script short.
    EXPECT_EQ(screen.pendingInput(), 0U);
    EXPECT_TRUE(gateway.writes().empty());
  }
}

// Logs writes and commands in one sequence, so that their order shows.
class OrderedService : public FakeApplianceService {
 public:
  using FakeApplianceService::writeToFile;

  std::string runCommand(const std::string& commandLine,
                         const std::vector<std::string>& inputLines) override {
    // Logged before forwarding, so a command appears in the sequence even if the base class raises
    // an error for it.
    events.push_back("run " + commandLine);
    return FakeApplianceService::runCommand(commandLine, inputLines);
  }
  // An override hides other base functions of the same name; the using declaration above keeps
  // them callable. The line count is logged to show that the file goes out in one write.
  void writeToFile(const std::string& path, const std::vector<std::string>& lines) override {
    events.push_back("write " + path + " (" + std::to_string(lines.size()) + " lines)");
    FakeApplianceService::writeToFile(path, lines);
  }

  std::vector<std::string> events;
};

TEST_F(ConfigureNetworkRoutineTest, ApplyWritesTheFileThenTakesEth0DownAndUp) {
  OrderedService gateway;
  gateway.setFile(kPath, ifcfg(kCurrent));
  console.type(kBlanks).type({"1", ""});
  ConfigureNetworkRoutine(console, gateway).execute();

  // The fake's separate lists of writes and commands cannot show which came first, so this check
  // uses the combined log. The new file has to be in place before eth0 comes up again.
  EXPECT_EQ(gateway.events, (std::vector<std::string>{"write "s + kPath + " (13 lines)",
                                                      "run "s + kIfdown, "run "s + kIfup}));
  EXPECT_EQ(gateway.commands(), restart());
  // Unchanged values still rewrite the file whole.
  EXPECT_EQ(gateway.file(kPath), ifcfg(kCurrent));
}

// An exit status other than 0 is not treated as an error: ifup still runs after ifdown returned 1,
// and its own status of 4 changes nothing. The compared ending leaves no room for the commands'
// error text.
TEST_F(ConfigureNetworkRoutineTest, FailingCommandsStillReportTheUpdate) {
  service.scriptCommand(kIfdown, {1, "", "ifdown: interface eth0 not configured\n"});
  service.scriptCommand(kIfup, {4, "", "ifup: failed\n"});
  console.type(kBlanks).type({"1", ""});
  run();

  EXPECT_EQ(service.commands(), restart());
  const std::string tail = "Enter an option: 1\n\nNetwork configuration updated\n"s + kPause + "\n";
  const std::string& text = console.screen();
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// A command that cannot be started raises an error, unlike one that runs and fails. By then the
// file is already written and stays so, while ifup and the update message are skipped.
TEST_F(ConfigureNetworkRoutineTest, UnstartableIfdownPassesOutAndSkipsIfup) {
  service.failCommand(kIfdown);
  console.type(kBlanks).type({"1", ""});
  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_EQ(service.commands(), (std::vector<FakeApplianceService::CommandCall>{{kIfdown, {}}}));
  EXPECT_EQ(service.writes(), std::vector<std::string>{kPath});
  EXPECT_TRUE(console.screen().ends_with("Enter an option: 1\n"));
}

// The write comes first, so its failure leaves eth0 untouched as well as the file: no command is
// recorded, the old content is still there and no update is reported.
TEST_F(ConfigureNetworkRoutineTest, WriteFailurePassesOutBeforeAnyCommand) {
  service.failWritesTo(kPath);
  console.type({"10.0.0.2", "", "", "", "", "1", ""});
  EXPECT_EQ(errorRaisedBy([&] { run(); }), (RaisedError{"Error writing to file", ENOSPC}));
  EXPECT_TRUE(service.commands().empty());
  EXPECT_TRUE(console.screen().ends_with("Enter an option: 1\n"));
  EXPECT_EQ(service.file(kPath), ifcfg(kCurrent));
}

TEST_F(ConfigureNetworkRoutineTest, EndOfInputAnywhereLeavesTheFileUnwrittenBeforeTheLastPause) {
  const std::string option = "Enter an option: ";
  const std::string confirm = "Please re-type exit to confirm: ";
  // Left empty on purpose: it is compared with the last recorded prompt to recognise that the
  // input ended at a pause.
  const std::string pausing;  // the pause reads with no prompt
  // Each script runs out at the prompt given beside it.
  const std::vector<std::pair<std::vector<std::string>, std::string>> scripts = {
      {{}, prompt(0, kCurrent[0])},
      {{"", ""}, prompt(2, kCurrent[2])},
      {{"", "", "", ""}, prompt(4, kCurrent[4])},
      {{"", "bad"}, prompt(1, kCurrent[1])},
      {{"", "", "", "", ""}, option},
      {{"", "", "", "", "", "9"}, option},
      {{"", "", "", "", "", "2"}, pausing},
      {{"", "", "", "", "", "3"}, pausing},
      {{"", "", "exit"}, confirm},
      {{"", "", "exit", "exit"}, pausing},
      {{"", "", "exit", "Exit"}, prompt(0, kCurrent[0])},
      {{"", "", "", "", "", "2", "", "", ""}, prompt(2, kCurrent[2])},
  };
  // The last script shows the counting: five blanks and "2" start over, the next blank ends the
  // pause, and two more answer the first two questions, so the input ends at the gateway.
  for (const auto& [script, lastPrompt] : scripts) {
    SCOPED_TRACE(::testing::PrintToString(script));
    FakeConsole screen;
    FakeApplianceService gateway;
    gateway.setFile(kPath, ifcfg(kCurrent));
    screen.type(script).endOfInput();
    ConfigureNetworkRoutine routine(screen, gateway);
    EXPECT_THROW(routine.execute(), EndOfInputException);
    // The exception alone does not tell where the session stopped; the last prompt does, and it
    // would expose a script that ended too early or too late.
    EXPECT_EQ(screen.prompts().back(), lastPrompt);
    EXPECT_TRUE(gateway.writes().empty());
    EXPECT_TRUE(gateway.commands().empty());
  }

  // At the final pause the change is already made and stays made.
  console.type(kBlanks).type({"1"}).endOfInput();
  // The same exception leaves the routine here, but after the work is done: one write and both
  // commands are recorded, and nothing is rolled back.
  EXPECT_THROW(run(), EndOfInputException);
  EXPECT_EQ(console.prompts().back(), pausing);
  EXPECT_EQ(service.writes(), std::vector<std::string>{kPath});
  EXPECT_EQ(service.commands(), restart());
}

}  // namespace
}  // namespace console::routines
