/*
 * Runs StandardWrappedConsole in a child process on a pseudo-terminal and checks from the parent
 * what the terminal shows, its echo flag and the exit status. A test sets the terminal up, starts
 * the child with startFunction, then takes turns with it: it waits for known text with readUntil,
 * sends input, and ends with wait. The child has no other channel back, so it writes its results
 * to the same terminal through report, or encodes them in its exit status. Most suites are tables
 * of cases whose expected strings hold both the console's own output and the child's report.
 */
#include "console/terminal/StandardWrappedConsole.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "console/terminal/ConsoleUnavailableException.h"
#include "console/terminal/EndOfInputException.h"
#include "console/terminal/TerminalEcho.h"
#include "support/CaseName.h"
#include "support/PseudoTerminal.h"
#include "support/RaisedError.h"

namespace console {
namespace {

using test::caseName;
using test::PseudoTerminal;
using Redirect = PseudoTerminal::Redirect;

// The expected outputs compared with this marker contain no byte 0x01, so readUntil cannot stop
// early on text that the console itself wrote.
constexpr const char* kEndMarker = "\x01<end>";
// The text of EndOfInputException as the child reports it; the angle brackets are added by the
// tests, not by the exception.
constexpr const char* kEndOfInput = "<End of input reached.>";

// The child reports on its standard output, unbuffered, so nothing waits for an exit.
void report(const std::string& text) {
  // One write may accept only part of the text, so the loop drops what was taken and goes on with
  // the rest. An error or a zero result ends it silently, and the loss then shows in the parent as
  // missing output.
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Control characters as \xHH, everything else (UTF-8 included) as it is.
std::string escape(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test for
    // values below 0x20. The cast keeps such bytes out of the escaped branch.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      escaped += hex;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Gives the unit count, a colon, then each UTF-16 unit as four hex digits, so differences that
// look alike on a screen become visible. U+1F600 alone gives "2: D83D DE00", and an empty entry
// gives "0:".
std::string codeUnits(const PasswordEntry& entry) {
  std::string text = std::to_string(entry.size()) + ":";
  for (const char16_t unit : entry.view()) {
    char hex[8];
    std::snprintf(hex, sizeof hex, " %04X", static_cast<unsigned>(unit));
    text += hex;
  }
  return text;
}

// Reads the flag through the child's standard input. "unknown" means that standard input is no
// longer a terminal, which the ENOTTY failure case expects.
std::string echoState() {
  termios settings{};
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) return "unknown";
  return (settings.c_lflag & ECHO) != 0 ? "on" : "off";
}

// Output processing off, so the master sees exactly the bytes the wrapper wrote.
class StandardWrappedConsoleTest : public ::testing::Test {
 protected:
  // With output processing on, a terminal commonly turns "\n" into "\r\n", and the expected
  // strings would no longer match.
  void SetUp() override { terminal.setOutputProcessing(false); }

  // GoogleTest builds a new fixture for each test, so neither terminal settings nor unread output
  // pass from one case to the next.
  PseudoTerminal terminal;
};

// `available` tells whether construction must succeed when the child's streams are redirected as
// `redirect` says.
struct ConstructionCase {
  const char* name;
  Redirect redirect;
  bool available;
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const ConstructionCase& c, std::ostream* out) { *out << c.name; }

class StandardWrappedConsoleConstructionTest : public ::testing::TestWithParam<ConstructionCase> {};

TEST_P(StandardWrappedConsoleConstructionTest, NeedsStandardInputAndOutputOnTerminals) {
  PseudoTerminal terminal;
  terminal.startFunction(
      [] {
        // Standard output may be a file here, so the result travels in the exit status: 0 for a
        // successful construction, 3 for the expected exception with exactly this content, 4 for
        // the same exception type with other content.
        const auto raised = test::errorRaisedBy<ConsoleUnavailableException>(
            [] { const StandardWrappedConsole console; });
        if (!raised) return 0;
        return *raised == test::RaisedError{"setup must be run from an interactive terminal.", 0}
                   ? 3
                   : 4;
      },
      GetParam().redirect);
  EXPECT_EQ(terminal.wait(), GetParam().available ? 0 : 3);
  EXPECT_EQ(terminal.output(), "");  // the wrapper itself prints nothing
  EXPECT_EQ(terminal.redirectedOutput(), "");
}

// Losing either standard input or standard output is enough to be refused, while standard error
// may go elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Streams, StandardWrappedConsoleConstructionTest,
    ::testing::Values(ConstructionCase{"AllOnTerminal", Redirect::none, true},
                      ConstructionCase{"StderrToFile", Redirect::stderrFile, true},
                      ConstructionCase{"StdinFromPipe", Redirect::stdinPipe, false},
                      ConstructionCase{"StdoutToFile", Redirect::stdoutFile, false}),
    caseName);

// `action` runs in the child. `expected` is everything before the end marker, including the
// "<invalid format>" that the test itself reports when the action throws.
struct OutputCase {
  const char* name;
  std::function<void(WrappedConsole&)> action;
  std::string expected;
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class StandardWrappedConsoleOutputTest : public StandardWrappedConsoleTest,
                                         public ::testing::WithParamInterface<OutputCase> {};

TEST_P(StandardWrappedConsoleOutputTest, WritesExactlyTheseBytes) {
  terminal.startFunction([] {
    StandardWrappedConsole console;
    try {
      // The report in the handler follows whatever the action had already written. A case that
      // expects "<invalid format>" alone therefore proves that nothing was written before the
      // throw.
      GetParam().action(console);
    } catch (const std::invalid_argument&) {
      report("<invalid format>");
    }
    report(kEndMarker);
    return 0;
  });
  EXPECT_EQ(terminal.readUntil(kEndMarker), GetParam().expected + kEndMarker);
  EXPECT_EQ(terminal.wait(), 0);
}

// The format cases fix these rules: an argument replaces %s and is not scanned again, so "100% %s
// %d" comes out unchanged; surplus arguments are ignored; %d, or a %s without an argument, raises
// std::invalid_argument. The bytes for ClearScreen are ESC [ H, which moves the cursor home, then
// ESC [ 2 J, which erases the display.
INSTANTIATE_TEST_SUITE_P(
    Operations, StandardWrappedConsoleOutputTest,
    ::testing::Values(
        OutputCase{"ClearScreen", [](WrappedConsole& c) { c.clearScreen(); },
                   "\x1b\x5b\x48\x1b\x5b\x32\x4a"},
        OutputCase{"EmptyPrintln", [](WrappedConsole& c) { c.println(""); }, "\n"},
        OutputCase{"PrintThenPrintln",
                   [](WrappedConsole& c) {
                     c.print("Turning off SSH...");
                     c.println("done.");
                   },
                   "Turning off SSH...done.\n"},
        OutputCase{"ArgumentReplacesConversion",
                   [](WrappedConsole& c) {
                     c.println("Start by setting the zorvane-user password. %s",
                               {"Press enter to continue..."});
                   },
                   "Start by setting the zorvane-user password. Press enter to continue...\n"},
        OutputCase{"PlainFormatWithoutArguments",
                   [](WrappedConsole& c) { c.print("Plain text, no arguments."); },
                   "Plain text, no arguments."},
        OutputCase{"PercentInArgumentUnchanged",
                   [](WrappedConsole& c) {
                     c.println("Reply: %s", {"100% %s %d", "extra, ignored"});
                   },
                   "Reply: 100% %s %d\n"},
        OutputCase{"BadConversionWritesNothing",
                   [](WrappedConsole& c) { c.println("Value %d", {"1"}); }, "<invalid format>"},
        OutputCase{"MissingArgumentWritesNothing",
                   [](WrappedConsole& c) { c.print("%s and %s", {"one"}); }, "<invalid format>"}),
    caseName);

TEST_F(StandardWrappedConsoleTest, PrintIsOnTheTerminalBeforeTheLineIsCompleted) {
  // With echo on, the line feed sent below would appear in the output and break the exact
  // comparison with "done.\n".
  terminal.setEcho(false);
  terminal.startFunction([] {
    StandardWrappedConsole console;
    console.print("Turning off SSH...");
    console.readLine();  // waits until the parent has seen the first text
    console.println("done.");
    return 0;
  });
  EXPECT_EQ(terminal.readUntil("Turning off SSH..."), "Turning off SSH...");
  // The child is blocked in readLine now, so "done." must not appear until the parent sends the
  // line.
  EXPECT_EQ(terminal.drain(std::chrono::milliseconds(100)), "");
  terminal.send("\n");
  EXPECT_EQ(terminal.readUntil("done.\n"), "done.\n");
  EXPECT_EQ(terminal.wait(), 0);
}

// A parent may leave the terminal non-blocking; output that the terminal holds back (XOFF)
// must then wait, as a blocking write would, rather than be lost.
TEST_F(StandardWrappedConsoleTest, OutputWaitsOnNonBlockingTerminalThatHoldsItBack) {
  // File status flags belong to the open file description, so descriptors duplicated from this one
  // or inherited across a fork share O_NONBLOCK.
  const int flags = ::fcntl(terminal.slave(), F_GETFL);
  ASSERT_EQ(::fcntl(terminal.slave(), F_SETFL, flags | O_NONBLOCK), 0);
  // Output is suspended before the child starts, so that its very first write already meets the
  // held terminal.
  ASSERT_EQ(::tcflow(terminal.slave(), TCOOFF), 0);
  terminal.startFunction([] {
    StandardWrappedConsole console;
    console.print("Turning off SSH...");
    console.println("done.");
    report(kEndMarker);
    return 0;
  });
  EXPECT_EQ(terminal.drain(std::chrono::milliseconds(200)), "");
  ASSERT_EQ(::tcflow(terminal.slave(), TCOON), 0);
  // Both texts and the marker must arrive complete and in order once output resumes; a write given
  // up while the terminal was held would leave a gap.
  EXPECT_EQ(terminal.readUntil(kEndMarker), std::string("Turning off SSH...done.\n") + kEndMarker);
  EXPECT_EQ(terminal.wait(), 0);
}

enum class Mode {
  canonical,          // the system's defaults: a read returns one line, CR arrives as LF
  canonicalCrIntact,  // canonical, but CR reaches the program as CR
  raw,                // no line editing: a read returns whatever has arrived
};

// A step's `expect` must be seen in full before the next step's `send` goes out, which makes the
// later input arrive in a later read.
struct Step {
  std::string send;
  std::string expect;  // everything the terminal shows next
};

// `reads` counts the calls of readLine. Each call gives one report line, either [line] or
// <message>, so it must equal the number of report lines over all steps. A higher count would
// leave the child waiting for input that never comes.
struct ReadLineCase {
  const char* name;
  Mode mode;
  std::optional<std::string> prompt;  // the prompt form of readLine, or none
  std::vector<Step> steps;
  int reads;
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const ReadLineCase& c, std::ostream* out) { *out << c.name; }

void setMode(PseudoTerminal& terminal, Mode mode) {
  termios settings = terminal.attributes();
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // the screen then shows only the reports
  // ICRNL turns an incoming CR into LF. With it cleared, CR does not end a line for the terminal
  // either, so in canonical mode "abc\r\n" reaches the program in one read.
  if (mode != Mode::canonical) settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  if (mode == Mode::raw) {
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    // VMIN 1 with VTIME 0 makes a read block until at least one byte is there and then return what
    // has arrived, with no timer.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
  }
  terminal.setAttributes(settings);
}

class StandardWrappedConsoleReadLineTest : public StandardWrappedConsoleTest,
                                           public ::testing::WithParamInterface<ReadLineCase> {};

// CR, LF and CR LF each end one line. In LfInLaterReadCompletesCr, "abc\r" is returned at once,
// before anyone can know whether LF follows. The LF that opens the next input must then be dropped
// as the second half of that line end; otherwise the second read would give "[]" instead of
// "[xyz]".
TEST_P(StandardWrappedConsoleReadLineTest, ReturnsLinesAsTyped) {
  const ReadLineCase& c = GetParam();
  // The terminal translates CR and gathers lines as input arrives, so the mode has to be in place
  // before the first send.
  setMode(terminal, c.mode);
  // The first input waits in the terminal, so the first read takes all of it at once.
  terminal.send(c.steps.front().send);
  terminal.startFunction([&c] {
    StandardWrappedConsole console;
    // The loop goes on after EndOfInputException with the same console, which is how
    // EndOfInputThenLaterRead shows that an end of input is not permanent.
    for (int i = 0; i < c.reads; ++i) {
      try {
        const std::string line = c.prompt ? console.readLine(*c.prompt) : console.readLine();
        // A CR wrongly left in the line would show as \x0D here instead of silently moving the
        // cursor.
        report("[" + escape(line) + "]\n");
      } catch (const EndOfInputException& error) {
        report("<" + std::string(error.what()) + ">\n");
      }
    }
    return 0;
  });
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    // The first input was sent before the child started; sending it again would add lines that no
    // case expects.
    if (i > 0) terminal.send(c.steps[i].send);
    EXPECT_EQ(terminal.readUntil(c.steps[i].expect), c.steps[i].expect) << "step " << i;
  }
  EXPECT_EQ(terminal.wait(), 0);
  // Catches output beyond the last step, such as a stray prompt or a duplicate report.
  EXPECT_EQ(terminal.drain(), "");
}

// U+FFFD, the replacement character, in UTF-8.
constexpr const char* kFffd = "\xEF\xBF\xBD";

// Byte 0x04 is the terminal's usual end-of-file key. After "abc" it hands over the three
// characters without a line end, and they count as a line; alone it makes the read return zero
// bytes, which is the end of input. In raw mode the unfinished rest of a read is likewise a line
// at once: "one\ntwo" gives "one" and "two", and "three" is not joined to "two". The 4000
// characters of LongLine stay below the 4096 bytes that Linux allows for a canonical line, line
// end included.
INSTANTIATE_TEST_SUITE_P(
    Lines, StandardWrappedConsoleReadLineTest,
    ::testing::Values(
        ReadLineCase{"BlanksKept", Mode::canonical, {}, {{"  exit  \n", "[  exit  ]\n"}}, 1},
        ReadLineCase{"EnterAloneIsEmptyLine", Mode::canonical, {}, {{"\n", "[]\n"}}, 1},
        ReadLineCase{"PromptThenLine", Mode::canonical, "Name: ", {{"Bob\n", "Name: [Bob]\n"}}, 1},
        ReadLineCase{"CrLfIsOneLineEnd",
                     Mode::canonicalCrIntact,
                     {},
                     {{"abc\r\ndef\n", "[abc]\n[def]\n"}},
                     2},
        ReadLineCase{"CrAloneEndsLine", Mode::canonicalCrIntact, {}, {{"a\rb\n", "[a]\n[b]\n"}}, 2},
        ReadLineCase{"LfInLaterReadCompletesCr",
                     Mode::raw,
                     {},
                     {{"abc\r", "[abc]\n"}, {"\nxyz\n", "[xyz]\n"}},
                     2},
        ReadLineCase{"SeveralLinesInOneRead",
                     Mode::raw,
                     {},
                     {{"one\ntwo\r\nthree\rfour\n", "[one]\n[two]\n[three]\n[four]\n"}},
                     4},
        ReadLineCase{"RestOfReadAfterLineEndIsLineAtOnce",
                     Mode::raw,
                     {},
                     {{"one\ntwo", "[one]\n[two]\n"}, {"three\n", "[three]\n"}},
                     3},
        ReadLineCase{"EofKeyAfterCharactersFollowingCrEndsLineAtOnce",
                     Mode::canonicalCrIntact,
                     {},
                     {{"abc\rdef\x04", "[abc]\n[def]\n"}, {"ghi\n", "[ghi]\n"}},
                     3},
        ReadLineCase{"EofKeyAfterCharactersEndsLineAtOnce",
                     Mode::canonical,
                     {},
                     {{"abc\x04", "[abc]\n"}, {"def\n", "[def]\n"}},
                     2},
        ReadLineCase{"EndOfInputThenLaterRead",
                     Mode::canonical,
                     {},
                     {{"\x04", std::string(kEndOfInput) + "\n"}, {"later\n", "[later]\n"}},
                     2},
        ReadLineCase{"EndOfInputLeavesPrompt",
                     Mode::canonical,
                     "Name: ",
                     {{"\x04", "Name: " + std::string(kEndOfInput) + "\n"}},
                     1},
        ReadLineCase{"InvalidUtf8BecomesReplacement",
                     Mode::canonical,
                     {},
                     {{"a\xFF"
                       "b\xC3\n",
                       "[a" + std::string(kFffd) + "b" + kFffd + "]\n"}},
                     1},
        ReadLineCase{"ValidUtf8Unchanged",
                     Mode::canonical,
                     {},
                     {{"caf\xC3\xA9 \xF0\x9F\x98\x80\n", "[caf\xC3\xA9 \xF0\x9F\x98\x80]\n"}},
                     1},
        ReadLineCase{"LongLine",
                     Mode::canonical,
                     {},
                     {{std::string(4000, 'x') + "\n", "[" + std::string(4000, 'x') + "]\n"}},
                     1}),
    caseName);

// `echoBefore` is the state that must be back after the entry, whether it succeeds or meets the
// end of input.
struct PasswordCase {
  const char* name;
  bool echoBefore;
  std::string typed;
  std::string reported;  // what the terminal shows after the prompt
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const PasswordCase& c, std::ostream* out) { *out << c.name; }

class StandardWrappedConsolePasswordTest : public StandardWrappedConsoleTest,
                                           public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(StandardWrappedConsolePasswordTest, ReadsWithoutEchoAndRestoresIt) {
  const PasswordCase& c = GetParam();
  terminal.setEcho(c.echoBefore);
  terminal.startFunction([] {
    StandardWrappedConsole console;
    try {
      const PasswordEntry entry = console.readPassword("Password for %s: ", {"admin"});
      // The echo state is read after readPassword has returned, and in the handler after it has
      // thrown, so the report shows that echo was restored on either way out.
      report("[" + codeUnits(entry) + "] echo " + echoState() + "\n");
    } catch (const EndOfInputException& error) {
      report("<" + std::string(error.what()) + "> echo " + echoState() + "\n");
    }
    return 0;
  });
  EXPECT_EQ(terminal.readUntil("Password for admin: "), "Password for admin: ");
  // Echo is checked as soon as the prompt is visible, so readPassword must switch it off before it
  // writes the prompt. Characters typed on seeing the prompt could otherwise still be shown.
  EXPECT_FALSE(terminal.echoOn());
  terminal.send(c.typed);
  // Nothing typed shows; one line feed ends the entry's line.
  const std::string expected = "\n" + c.reported;
  // Any echoed character would stand before or after the line feed and break this exact match.
  EXPECT_EQ(terminal.readUntil(expected), expected);
  EXPECT_EQ(terminal.wait(), 0);
  EXPECT_EQ(terminal.drain(), "");
  EXPECT_EQ(terminal.echoOn(), c.echoBefore);
}

// Entries are not normalized: "o" followed by U+0308 stays two units, while the single character
// U+00F6 is one. The first form gives 8 units plus a surrogate pair, 10 in all; the second gives 7
// plus 2, which is 9. The cut-off sequence E2 82 becomes one FFFD, not two.
INSTANTIATE_TEST_SUITE_P(
    Entries, StandardWrappedConsolePasswordTest,
    ::testing::Values(
        PasswordCase{"EchoOn", true, "secret\n", "[6: 0073 0065 0063 0072 0065 0074] echo on\n"},
        PasswordCase{"EchoAlreadyOffStaysOff", false, "secret\n",
                     "[6: 0073 0065 0063 0072 0065 0074] echo off\n"},
        PasswordCase{"EmptyEntry", true, "\n", "[0:] echo on\n"},
        PasswordCase{"BlanksKept", true, " a \n", "[3: 0020 0061 0020] echo on\n"},
        PasswordCase{"OutsideBmpTakesTwoUnits", true,
                     "p\xC3\xA4sswo\xCC\x88r\xF0\x9F\x98\x80\n",  // "o" + combining diaeresis
                     "[10: 0070 00E4 0073 0073 0077 006F 0308 0072 D83D DE00] echo on\n"},
        PasswordCase{"SevenBmpAndOneOutsideGiveNine", true,
                     "p\xC3\xA4ssw\xC3\xB6r\xF0\x9F\x98\x80\n",
                     "[9: 0070 00E4 0073 0073 0077 00F6 0072 D83D DE00] echo on\n"},
        PasswordCase{"InvalidUtf8BecomesReplacement", true,
                     "a\xFF"
                     "b\xE2\x82\n",
                     "[4: 0061 FFFD 0062 FFFD] echo on\n"},
        PasswordCase{"EndOfInputRestoresEcho", true, "\x04",
                     std::string(kEndOfInput) + " echo on\n"},
        PasswordCase{"EndOfInputWithEchoOff", false, "\x04",
                     std::string(kEndOfInput) + " echo off\n"}),
    caseName);

// Each way of ending has its own exit status, 7 for the thread and 9 for the handler, so the
// parent can tell that the process ended by the intended route.
enum class Ending { exitFromOtherThread, signalHandler };

struct EndingCase {
  const char* name;
  Ending ending;
  bool echoBefore;
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class StandardWrappedConsoleEndingTest : public ::testing::TestWithParam<EndingCase> {};

// The process ends while a password entry waits with echo off: by exit() on another thread
// (the arrangement registered at the first entry runs), or by a signal whose handler calls
// TerminalEcho::restoreAfterSignal.
TEST_P(StandardWrappedConsoleEndingTest, ProcessEndDuringEntryRestoresEcho) {
  const EndingCase& c = GetParam();
  PseudoTerminal terminal;
  terminal.setEcho(c.echoBefore);
  terminal.startFunction([&c] {
    if (c.ending == Ending::signalHandler) {
      // _exit skips the handlers registered for exit, so here only restoreAfterSignal can bring
      // echo back. The handler is installed before the prompt appears, and the parent waits for
      // the prompt before it signals.
      struct sigaction action {};
      action.sa_handler = [](int) {
        TerminalEcho::restoreAfterSignal();
        ::_exit(9);
      };
      ::sigaction(SIGUSR1, &action, nullptr);
    } else {
      // The other thread ends the process when the parent says so.
      sigset_t set;
      // SIGUSR1 must be blocked before the thread is created, because a new thread inherits the
      // mask. If one thread left it unblocked, the signal's default action could end the process
      // before sigwait takes it.
      sigemptyset(&set);
      sigaddset(&set, SIGUSR1);
      ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
      std::thread([set] {
        int signal = 0;
        sigwait(&set, &signal);
        // Runs the registered exit handlers while the main thread is still waiting inside
        // readPassword.
        std::exit(7);
      }).detach();
    }
    StandardWrappedConsole console;
    console.readPassword("Password: ");
    return 0;
  });
  // Waiting for the prompt makes sure that the signal falls into the entry, when echo is already
  // off.
  terminal.readUntil("Password: ");
  EXPECT_FALSE(terminal.echoOn());
  ::kill(terminal.pid(), SIGUSR1);
  EXPECT_EQ(terminal.wait(), c.ending == Ending::signalHandler ? 9 : 7);
  EXPECT_EQ(terminal.echoOn(), c.echoBefore);
}

// The cases with echo off show that restoring means going back to the earlier state, not simply
// switching echo on.
INSTANTIATE_TEST_SUITE_P(
    Endings, StandardWrappedConsoleEndingTest,
    ::testing::Values(EndingCase{"ExitWithEchoOn", Ending::exitFromOtherThread, true},
                      EndingCase{"ExitWithEchoOff", Ending::exitFromOtherThread, false},
                      EndingCase{"SignalWithEchoOn", Ending::signalHandler, true},
                      EndingCase{"SignalWithEchoOff", Ending::signalHandler, false}),
    caseName);

enum class Failure {
  backgroundRead,  // the terminal refuses reads from a background process: EIO, as if closed
  notTerminal,     // standard input replaced by a file after construction: ENOTTY
};

// `password` selects readPassword, otherwise readLine is called.
struct FailureCase {
  const char* name;
  Failure failure;
  bool password;
  std::string shown;  // the terminal's output, the child's report included
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class StandardWrappedConsoleFailureTest : public StandardWrappedConsoleTest,
                                          public ::testing::WithParamInterface<FailureCase> {};

// Moves this process to the terminal's background, where reading fails with EIO because
// SIGTTIN is ignored, which is what a closed terminal reports too; switching echo still works
// because SIGTTOU is ignored. Returns the process that holds the foreground.
pid_t moveToBackground() {
  ::signal(SIGTTIN, SIG_IGN);
  ::signal(SIGTTOU, SIG_IGN);
  // The new process gets a group of its own, which then becomes the terminal's foreground group.
  // Parent and child both call setpgid, so the group exists before tcsetpgrp whichever of them
  // runs first.
  const pid_t foreground = ::fork();
  if (foreground == 0) {
    ::setpgid(0, 0);
    ::pause();
    ::_exit(0);
  }
  ::setpgid(foreground, foreground);
  ::tcsetpgrp(STDIN_FILENO, foreground);
  // The process sleeps in pause until it is signalled, so the caller has to kill it and wait for
  // it.
  return foreground;
}

TEST_P(StandardWrappedConsoleFailureTest, EndsInputOrRaisesSystemError) {
  const FailureCase& c = GetParam();
  terminal.startFunction([&c] {
    StandardWrappedConsole console;
    pid_t foreground = -1;
    if (c.failure == Failure::backgroundRead) {
      foreground = moveToBackground();
    } else {
      // The replacement comes after the constructor, which would refuse a standard input that is
      // not a terminal.
      const int file = ::open("/dev/null", O_RDONLY);
      ::dup2(file, STDIN_FILENO);
      ::close(file);
    }
    std::string result;
    try {
      if (c.password) {
        console.readPassword("Password: ");
      } else {
        console.readLine();
      }
      // Appears in the report only if the read came back normally, which no case expects.
      result = "returned";
    } catch (const std::system_error& error) {
      result = "system_error " + std::to_string(error.code().value());
    } catch (const EndOfInputException& error) {
      result = error.what();
    }
    report("<" + result + "> echo " + echoState() + "\n");
    // The check also keeps -1 away from kill, where it would address every process that the caller
    // may signal.
    if (foreground > 0) {
      ::kill(foreground, SIGKILL);
      ::waitpid(foreground, nullptr, 0);
    }
    return 0;
  });
  EXPECT_EQ(terminal.wait(), 0);
  // The whole output is compared, so text printed before the failure counts as well.
  EXPECT_EQ(terminal.output(), c.shown);
  EXPECT_TRUE(terminal.echoOn());
}

// When the read fails with EIO, the password line is still closed with a line feed, hence
// "Password: \n". With ENOTTY neither prompt nor line feed appears, because switching echo off
// fails before the prompt is written.
INSTANTIATE_TEST_SUITE_P(
    Failures, StandardWrappedConsoleFailureTest,
    ::testing::Values(FailureCase{"ReadLineEio", Failure::backgroundRead, false,
                                  std::string(kEndOfInput) + " echo on\n"},
                      FailureCase{"ReadPasswordEioRestoresEcho", Failure::backgroundRead, true,
                                  "Password: \n" + std::string(kEndOfInput) + " echo on\n"},
                      FailureCase{"ReadPasswordEchoSwitch", Failure::notTerminal, true,
                                  "<system_error " + std::to_string(ENOTTY) + "> echo unknown\n"}),
    caseName);

}  // namespace
}  // namespace console
