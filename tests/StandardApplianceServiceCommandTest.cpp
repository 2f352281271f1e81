#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/system/CommandRunner.h"
#include "console/system/StandardApplianceService.h"
#include "fakes/FailingSystemCalls.h"
#include "support/CaseName.h"
#include "support/Files.h"
#include "support/RaisedError.h"
#include "support/TemporaryFolder.h"

namespace console {
namespace {

using test::caseName;
using test::errorRaisedBy;
using test::FailingSystemCalls;
using test::RaisedError;
using test::readFile;
using test::reportRaisedBy;
using test::TemporaryFolder;
using test::writeFile;

const char* const kRunError = "Error running command";

class RunCommandTest : public ::testing::Test {
 protected:
  // A /bin/sh script in the temporary folder; returns its path.
  std::string script(const std::string& name, const std::string& body) {
    std::string path = folder_ / name;
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  TemporaryFolder folder_;
  StandardApplianceService gateway_;
};

TEST_F(RunCommandTest, LastExitCodeIsMinusOneBeforeAnyCommand) {
  EXPECT_EQ(gateway_.getLastExitCode(), -1);
}

struct OutcomeCase {
  const char* name;
  std::string body;
  std::string result;
  int status;
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class RunCommandOutcomeTest : public RunCommandTest,
                              public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(RunCommandOutcomeTest, ReturnsStandardOutputOnZeroElseStandardError) {
  const std::string command = script("outcome.sh", GetParam().body);
  EXPECT_EQ(gateway_.runCommand(command, {}), GetParam().result);
  EXPECT_EQ(gateway_.getLastExitCode(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, RunCommandOutcomeTest,
    ::testing::Values(
        OutcomeCase{"ZeroGivesOutput", "printf 'out\\n'; printf 'err\\n' >&2; exit 0", "out\n", 0},
        OutcomeCase{"FailureWithoutErrorGivesNothing", "printf 'out\\n'; exit 3", "", 3},
        OutcomeCase{"FailureGivesError", "printf out; printf 'err\\n' >&2; exit 255", "err\n", 255},
        // Killed by SIGTERM: 128 + 15, and the standard error.
        OutcomeCase{"SignalGivesError", "printf out; printf 'err\\n' >&2; kill -TERM $$", "err\n",
                    143},
        OutcomeCase{"InvalidUtf8Replaced", "printf 'a\\377b'",
                    "a\xEF\xBF\xBD"
                    "b",
                    0}),
    caseName);

TEST_F(RunCommandTest, InputLinesReachTheCommandExactlyAsSent) {
  const std::string echo = script("echo.sh", "cat");
  EXPECT_EQ(gateway_.runCommand(echo, {"a", "b"}), "a\nb\n");
  EXPECT_EQ(gateway_.runCommand(echo, {"", "p\xC3\xA4ss w\xC3\xB6rd"}),
            "\np\xC3\xA4ss w\xC3\xB6rd\n");
  // No lines: standard input is closed at once, so cat ends.
  EXPECT_EQ(gateway_.runCommand(echo, {}), "");
}

struct SplitCase {
  const char* name;
  std::string arguments;  // appended to the script's path
  std::string printed;    // each argument as [word] on a line
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class RunCommandSplitTest : public RunCommandTest,
                            public ::testing::WithParamInterface<SplitCase> {};

TEST_P(RunCommandSplitTest, SplitsAtSeparatorRunsOnly) {
  const std::string args = script("args.sh", R"(for a in "$@"; do printf '[%s]\n' "$a"; done)");
  EXPECT_EQ(gateway_.runCommand(args + GetParam().arguments, {}), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RunCommandSplitTest,
    ::testing::Values(SplitCase{"OneBlankEach", " a b", "[a]\n[b]\n"},
                      SplitCase{"RunsOfBlanks", "   a    b", "[a]\n[b]\n"},
                      SplitCase{"TrailingSeparators", " a b   \t", "[a]\n[b]\n"},
                      SplitCase{"EverySeparator", "\ta\nb\rc\fd\t \n", "[a]\n[b]\n[c]\n[d]\n"},
                      SplitCase{"QuotesAreNoGrouping", R"( "x  y" 'z')", "[\"x]\n[y\"]\n['z']\n"},
                      SplitCase{"NoShellExpansion", " $HOME * a\\ b >out",
                                "[$HOME]\n[*]\n[a\\]\n[b]\n[>out]\n"}),
    caseName);

TEST_F(RunCommandTest, LeadingSeparatorsStartTheSameProgram) {
  const std::string args = script("args.sh", R"(printf '%s|' "$0" "$@")");
  EXPECT_EQ(gateway_.runCommand(" \t " + args + "  x", {}), args + "|x|");
}

TEST_F(RunCommandTest, RefusesLinesWithoutProgramUnwrapped) {
  gateway_.runCommand(script("three.sh", "exit 3"), {});
  EXPECT_EQ(errorRaisedBy<std::invalid_argument>([&] { gateway_.runCommand("", {}); }),
            (RaisedError{"Empty command", 0}));
  EXPECT_THROW(gateway_.runCommand(" \t\n\r\f ", {}), std::out_of_range);
  EXPECT_EQ(gateway_.getLastExitCode(), 3);
}

TEST_F(RunCommandTest, ProgramThatCannotStartRaisesNamingItAndKeepsLastExitCode) {
  gateway_.runCommand(script("three.sh", "exit 3"), {});
  writeFile(folder_ / "plain", "not a program\n");
  ::chmod((folder_ / "plain").c_str(), 0644);
  const struct {
    std::string command;
    std::string cause;
  } cases[] = {
      {folder_ / "missing", "posix_spawnp " + folder_ / "missing: No such file or directory"},
      {"no-such-program-for-gateway-tests a b",
       "posix_spawnp no-such-program-for-gateway-tests: No such file or directory"},
      {folder_ / "plain", "posix_spawnp " + folder_ / "plain: Permission denied"}};
  // A search path of this folder alone: an entry the user may not search (root's home on the
  // caller's PATH, say) would make the lookup fail with EACCES instead.
  const char* const path = ::getenv("PATH");
  const std::string oldPath = path != nullptr ? path : "";
  ::setenv("PATH", folder_.path().c_str(), 1);
  for (const auto& c : cases) {
    EXPECT_EQ(reportRaisedBy([&] { gateway_.runCommand(c.command, {"secret"}); }),
              std::string(kRunError) + "\n" + c.cause + "\n");
    EXPECT_EQ(gateway_.getLastExitCode(), 3) << c.command;
  }
  if (path != nullptr) {
    ::setenv("PATH", oldPath.c_str(), 1);
  } else {
    ::unsetenv("PATH");
  }
}

struct InjectedCase {
  const char* name;
  const char* call;
  int occurrence;
  int errorNumber;
  bool withInput;     // one input line, so that there is something to write
  const char* cause;  // after the call's name and the program
};

// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const InjectedCase& c, std::ostream* out) { *out << c.name; }

class RunCommandInjectedTest : public RunCommandTest,
                               public ::testing::WithParamInterface<InjectedCase> {};

// Each call of a command's run fails in turn: the cause names the call, the program and the
// error; the last status stays and no descriptor is left open.
TEST_P(RunCommandInjectedTest, FailedCallIsNamedAndLeavesNothingOpen) {
  const InjectedCase& c = GetParam();
  const std::string command = script("echo.sh", "cat; printf err >&2");
  const int lowest = ::open("/dev/null", O_RDONLY);
  ::close(lowest);
  FailingSystemCalls calls({{c.call, c.occurrence, c.errorNumber}});
  StandardApplianceService gateway(calls);
  const std::vector<std::string> input =
      c.withInput ? std::vector<std::string>{"line"} : std::vector<std::string>{};

  EXPECT_EQ(reportRaisedBy([&] { gateway.runCommand(command, input); }),
            std::string(kRunError) + "\n" + c.call + " " + command + ": " + c.cause + "\n");
  EXPECT_EQ(gateway.getLastExitCode(), -1);
  const int after = ::open("/dev/null", O_RDONLY);
  ::close(after);
  EXPECT_EQ(after, lowest);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RunCommandInjectedTest,
    ::testing::Values(
        InjectedCase{"FirstPipe", "pipe2", 1, EMFILE, false, "Too many open files"},
        InjectedCase{"ThirdPipe", "pipe2", 3, ENFILE, false, "Too many open files in system"},
        InjectedCase{"Spawn", "posix_spawnp", 1, EAGAIN, false, "Resource temporarily unavailable"},
        InjectedCase{"Poll", "poll", 1, ENOMEM, false, "Cannot allocate memory"},
        InjectedCase{"Read", "read", 1, EIO, true, "Input/output error"},
        InjectedCase{"Write", "writev", 1, EPIPE, true, "Broken pipe"}),
    caseName);

TEST_F(RunCommandTest, ProgramWithoutSlashIsFoundAlongPath) {
  // The folder is put first on PATH for this process; the child inherits the environment.
  script("gateway-path-probe", "printf found");
  const char* const path = ::getenv("PATH");
  const std::string oldPath = path != nullptr ? path : "";
  ::setenv("PATH", (folder_.path() + ":" + oldPath).c_str(), 1);
  const std::string result = gateway_.runCommand("gateway-path-probe", {});
  ::setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(result, "found");
}

TEST_F(RunCommandTest, SeveralMegabytesOnEachStreamNeverStall) {
  constexpr std::size_t kSize = 4 << 20;
  // Standard error first: a gateway that read standard output to its end first would stall.
  const std::string both = script(
      "both.sh", "head -c " + std::to_string(kSize) + " /dev/zero | tr '\\0' e >&2\n" + "head -c " +
                     std::to_string(kSize) + " /dev/zero | tr '\\0' o\nexit \"$1\"");
  EXPECT_EQ(gateway_.runCommand(both + " 0", {}), std::string(kSize, 'o'));
  EXPECT_EQ(gateway_.runCommand(both + " 1", {}), std::string(kSize, 'e'));

  // Megabytes of input echoed back while they are still being written.
  std::vector<std::string> lines(50000, std::string(99, 'i'));
  lines[123] = "line 123";
  std::string expected;
  for (const std::string& line : lines) expected += line + "\n";
  const std::string echo = script("echo.sh", "cat");
  EXPECT_EQ(gateway_.runCommand(echo, lines), expected);
  // A line longer than a pipe holds goes out in pieces, still whole and in order.
  const std::string longLine = std::string(3 << 20, 'L') + "!";
  EXPECT_EQ(gateway_.runCommand(echo, {longLine, "end"}), longLine + "\nend\n");
  EXPECT_EQ(gateway_.getLastExitCode(), 0);
}

TEST_F(RunCommandTest, OutputBeyondTheLimitIsReadAndDropped) {
  constexpr std::size_t kLimit = CommandRunner::kOutputLimit;
  // More than the limit on both streams, the surplus large enough that a stalled pipe would
  // hang the command; its status still counts.
  const std::string flood = script("flood.sh", "head -c " + std::to_string(kLimit + (1 << 20)) +
                                                   " /dev/zero | tr '\\0' e >&2\n" + "head -c " +
                                                   std::to_string(kLimit + (3 << 20)) +
                                                   " /dev/zero | tr '\\0' o\nexit \"$1\"");
  EXPECT_EQ(gateway_.runCommand(flood + " 0", {}), std::string(kLimit, 'o'));
  EXPECT_EQ(gateway_.runCommand(flood + " 4", {}), std::string(kLimit, 'e'));
  EXPECT_EQ(gateway_.getLastExitCode(), 4);
}

// One of the signal sets in /proc/<pid>/status, as a bit mask (bit n-1 for signal n).
unsigned long long signalSet(const std::string& status, const std::string& name) {
  const std::size_t at = status.find(name + ":\t");
  if (at == std::string::npos) throw std::runtime_error("no " + name + " in: " + status);
  return std::stoull(status.substr(at + name.size() + 2, 16), nullptr, 16);
}

TEST_F(RunCommandTest, ChildStartsWithDefaultSignalsAndEmptyMask) {
  // The gateway ignores SIGPIPE; ignore and block one more signal here as well.
  ::signal(SIGUSR2, SIG_IGN);
  sigset_t blocked;
  sigset_t previous;
  ::sigemptyset(&blocked);
  ::sigaddset(&blocked, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  const std::string status =
      gateway_.runCommand(script("status.sh", "exec cat /proc/self/status"), {});
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::signal(SIGUSR2, SIG_DFL);

  EXPECT_EQ(signalSet(status, "SigBlk"), 0U) << status;
  // glibc's posix_spawn leaves its own reserved signals (32 up to SIGRTMIN) ignored, out of
  // reach of any caller; every other signal starts at its default action.
  unsigned long long reserved = 0;
  for (int signal = 32; signal < SIGRTMIN; ++signal) reserved |= 1ULL << (signal - 1);
  EXPECT_EQ(signalSet(status, "SigIgn") & ~reserved, 0U) << status;
}

TEST(StandardApplianceServiceTest, ConstructorIgnoresSigpipe) {
  ::signal(SIGPIPE, SIG_DFL);
  const StandardApplianceService gateway;
  struct sigaction action {};
  ::sigaction(SIGPIPE, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
}

TEST(StandardApplianceServiceTest, CommandThatClosesItsInputFailsWithoutEndingTheConsole) {
  ::signal(SIGPIPE, SIG_DFL);  // only the gateway's own setting may keep this process alive
  StandardApplianceService gateway;
  const TemporaryFolder folder;
  const std::string pidFile = folder / "pid";
  const std::string command = folder / "closer.sh";
  writeFile(command, "#!/bin/sh\necho $$ > " + pidFile + "\nexec 0<&-\nexec sleep 3\n");
  ::chmod(command.c_str(), 0755);
  // More than a pipe holds, so some line is written after the command closed its input.
  const std::vector<std::string> lines(20000, std::string(99, 's'));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(errorRaisedBy([&] { gateway.runCommand(command, lines); }),
            (RaisedError{kRunError, EPIPE}));
  // Not waited for: the command is still asleep.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  EXPECT_EQ(gateway.getLastExitCode(), -1);

  // Nor left a zombie: once it ends it is reaped (kill(2) still finds a zombie).
  const pid_t pid = std::stoi(readFile(pidFile));
  EXPECT_EQ(::kill(pid, 0), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace console
