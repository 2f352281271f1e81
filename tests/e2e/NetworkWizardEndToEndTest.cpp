// The network wizard of the built console, driven on a real pseudo-terminal inside the
// sandboxed appliance: what it writes to the interface file, which commands it runs, and what
// the administrator sees.

#include <sys/xattr.h>

#include <array>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SandboxedConsoleTest.h"
#include "console/routines/MainRoutine.h"
#include "console/system/AppliancePaths.h"
#include "support/CaseName.h"
#include "support/Files.h"
#include "support/ScreenTexts.h"

namespace console::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOriginalFile =
    "IPADDR=192.0.2.10\nNETMASK=255.255.255.0\nGATEWAY=192.0.2.1\n"
    "DNS1=192.0.2.53\nDNS2=198.51.100.53\n";
constexpr const char* kRestart =
    "sudo /usr/sbin/ifdown eth0\nifdown eth0\nsudo /usr/sbin/ifup eth0\nifup eth0\n";

// IP address, subnet mask, gateway, DNS 1, DNS 2.
using Values = std::array<std::string, 5>;

// What kOriginalFile holds.
Values originalValues() {
  return {"192.0.2.10", "255.255.255.0", "192.0.2.1", "192.0.2.53", "198.51.100.53"};
}

std::string interfaceFile(const Values& values) {
  return "DEVICE=eth0\nONBOOT=yes\nBOOTPROTO=static\nIPADDR=" + values[0] +
         "\nNETMASK=" + values[1] + "\nGATEWAY=" + values[2] +
         "\nTYPE=Ethernet\nUSERCTL=no\nPEERDNS=yes\nIPV6INIT=no\nNM_CONTROLLED=yes\nDNS1=" +
         values[3] + "\nDNS2=" + values[4] + "\n";
}

std::string summary(const Values& values) {
  return "\nNetwork configuration summary:\n\n"
         "IP Address:             " +
         values[0] + "\nSubnet Mask:            " + values[1] +
         "\nGateway IP Address:     " + values[2] + "\nDNS 1:                  " + values[3] +
         "\nDNS 2:                  " + values[4] +
         "\n\nIs this correct?\n\n1) Yes\n2) No, start over\n3) Exit without saving\n\n"
         "Enter an option: ";
}

std::string informationScreen(const Values& values) {
  return std::string(kClear) + console::routines::MainRoutine::BANNER +
         "\n\nAdministration Panel URL:    https://" + values[0] +
         ":8443\nIP Address:                  " + values[0] +
         "\nSubnet Mask:                 " + values[1] +
         "\nGateway IP Address:          " + values[2] +
         "\nDNS 1:                       " + values[3] +
         "\nDNS 2:                       " + values[4] +
         "\n\n1) Configure Network\n2) Reset zorvane-user password\n3) Exit\n\nEnter an option: ";
}

class NetworkWizardEndToEndTest : public SandboxedConsoleTest {
 protected:
  void SetUp() override {
    SandboxedConsoleTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    writeFile(state_ / kMarker, "1");
    writeFile(state_ / kInterfaceFile, kOriginalFile);
  }

  // Starts the console (through `launcher`, see start) and picks the wizard at the menu; returns
  // what the wizard showed up to its first question, from the echo of the choice on.
  std::string startWizard(const std::vector<std::string>& launcher = {}) {
    start(launcher);
    answer("Enter an option: ", "1");
    return terminal_.readUntil("Enter the IP Address [192.0.2.10]: ", kE2eTimeout);
  }

  // Answers the five questions, whose brackets offer the original file's values; the first
  // prompt must already be on screen. Returns the summary that follows, from the last echo on.
  std::string answerQuestions(const Values& answers) {
    terminal_.send(answers[0] + "\n");
    answer("Enter the Subnet Mask [255.255.255.0]: ", answers[1]);
    answer("Enter the Gateway [192.0.2.1]: ", answers[2]);
    answer("Enter the DNS 1 [192.0.2.53]: ", answers[3]);
    answer("Enter the DNS 2 (optional) [198.51.100.53]: ", answers[4]);
    return terminal_.readUntil("Enter an option: ", kE2eTimeout);
  }

  [[nodiscard]] std::string interfaceFileNow() const { return readFile(state_ / kInterfaceFile); }
};

TEST_F(NetworkWizardEndToEndTest, SaveWritesFileRestartsInterfaceAndMenuShowsNewValues) {
  EXPECT_EQ(startWizard(),
            std::string("1\n") + kClear +
                "Configure Network\n\nLeaving answer blank uses default value shown in [].\n"
                "Type 'exit' at anytime to exit the wizard.\n\n"
                "Enter the IP Address [192.0.2.10]: ");
  // Blank answers take the file's values; a blank made of blanks and a tab as well.
  const Values saved = {"192.0.2.20", "255.255.255.0", "192.0.2.254", "203.0.113.53",
                        "198.51.100.53"};
  EXPECT_EQ(answerQuestions({"192.0.2.20", "", "192.0.2.254", "203.0.113.53", " \t "}),
            " \t \n" + summary(saved));

  terminal_.send("1\n");
  // Nothing comes between the choice and the success line.
  EXPECT_EQ(terminal_.readUntil(kPause, kE2eTimeout),
            std::string("1\n\nNetwork configuration updated\n") + kPause);
  EXPECT_EQ(interfaceFileNow(), interfaceFile(saved));
  // One after the other, down first, each through sudo.
  EXPECT_EQ(log("commands.log"), kRestart);

  terminal_.send("\n");
  EXPECT_EQ(terminal_.readUntil("Enter an option: ", kE2eTimeout),
            std::string("\n") + informationScreen(saved));
  terminal_.send("3\n");
  answer("Exit. Are you sure (Y/N) [N]: ", "y");
  EXPECT_EQ(terminal_.wait(kE2eTimeout), 0) << errors();
  EXPECT_EQ(errors(), "");
}

TEST_F(NetworkWizardEndToEndTest, FailingCommandsStillReportUpdated) {
  writeFile(state_ / "config" / "ifdown-exit", "1\n");
  writeFile(state_ / "config" / "ifup-exit", "1\n");
  startWizard();
  // All blank: the file is rewritten all the same.
  EXPECT_EQ(answerQuestions({"", "", "", "", ""}), std::string("\n") + summary(originalValues()));

  terminal_.send("1\n");
  EXPECT_EQ(terminal_.readUntil(kPause, kE2eTimeout),
            std::string("1\n\nNetwork configuration updated\n") + kPause);
  EXPECT_EQ(interfaceFileNow(), interfaceFile(originalValues()));
  EXPECT_EQ(log("commands.log"), kRestart);

  terminal_.send("\n");
  exitFromMenu();
  // What the failing commands said is the console's to throw away, not to show.
  EXPECT_EQ(terminal_.output().find("failed to configure"), std::string::npos)
      << terminal_.output();
  EXPECT_EQ(errors(), "");
}

// A parent that ignores SIGCHLD would let the children be reaped behind the console's back.
TEST_F(NetworkWizardEndToEndTest, SaveRunsBothInterfaceCommandsWhenParentIgnoredSigchld) {
  startWizard({"env", "--ignore-signal=CHLD"});
  answerQuestions({"192.0.2.20", "", "", "", ""});
  terminal_.send("1\n");
  EXPECT_EQ(terminal_.readUntil(kPause, kE2eTimeout),
            std::string("1\n\nNetwork configuration updated\n") + kPause);
  EXPECT_EQ(log("commands.log"), kRestart);

  terminal_.send("\n");
  exitFromMenu();
  EXPECT_EQ(errors(), "");
}

// The interface file replaced by a rename, or, bound over itself as in a container, written in
// place: either way the save succeeds and the file keeps its extended attributes.
struct SaveOverCase {
  const char* name;
  bool mountPoint;
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const SaveOverCase& c, std::ostream* out) { *out << c.name; }

class SaveOverFileTest : public NetworkWizardEndToEndTest,
                         public ::testing::WithParamInterface<SaveOverCase> {};

TEST_P(SaveOverFileTest, KeepsExtendedAttributes) {
  const std::string file = (state_ / kInterfaceFile).string();
  if (setxattr(file.c_str(), "user.console-test", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system";
  }
  if (GetParam().mountPoint) {
    writeFile(state_ / "config" / "mount-points",
              std::string(console::AppliancePaths::kInterfaceFile) + "\n");
  }
  startWizard();
  answerQuestions({"192.0.2.20", "", "", "", ""});
  terminal_.send("1\n");
  expect(std::string("Network configuration updated\n") + kPause);
  terminal_.send("\n");
  exitFromMenu();

  EXPECT_EQ(interfaceFileNow(), interfaceFile({"192.0.2.20", "255.255.255.0", "192.0.2.1",
                                               "192.0.2.53", "198.51.100.53"}));
  EXPECT_EQ(log("commands.log"), kRestart);
  std::array<char, 16> value{};
  EXPECT_EQ(getxattr(file.c_str(), "user.console-test", value.data(), value.size()), 4);
  EXPECT_EQ(std::string(value.data(), 4), "kept");
  // No temporary file left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(state_ / "network-scripts"), {}), 1);
  EXPECT_EQ(errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Files, SaveOverFileTest,
                         ::testing::Values(SaveOverCase{"PlainFile", false},
                                           SaveOverCase{"MountPoint", true}),
                         caseName);

TEST_F(NetworkWizardEndToEndTest, FailedWriteKeepsFileRunsNothingAndExitsWith1) {
  writeFile(state_ / "config" / "network-scripts-readonly", "");
  startWizard();
  answerQuestions({"192.0.2.20", "", "", "", ""});
  const std::size_t shown = terminal_.output().size();
  terminal_.send("1\n");

  EXPECT_EQ(terminal_.wait(kE2eTimeout), 1);
  EXPECT_EQ(errors(), std::string("Error writing to file\nfaccessat ") +
                          console::AppliancePaths::kInterfaceFile + ": Read-only file system\n");
  // The echoed choice, then only the shutdown hook's line end.
  EXPECT_EQ(terminal_.output().substr(shown), "1\n\n");
  EXPECT_EQ(interfaceFileNow(), kOriginalFile);
  EXPECT_EQ(log("commands.log"), "");
}

TEST_F(NetworkWizardEndToEndTest, StartOverAndExitLeaveFileAndInterfaceAlone) {
  startWizard();
  answerQuestions({"192.0.2.20", "255.255.0.0", "", "", ""});
  terminal_.send("2\n");
  EXPECT_EQ(terminal_.readUntil(kPause, kE2eTimeout),
            std::string("2\nStarting Network Configuration over...\n") + kPause);
  terminal_.send("\n");
  // Below on the same screen, offering the file's values again rather than the answers.
  EXPECT_EQ(terminal_.readUntil("Enter the IP Address [192.0.2.10]: ", kE2eTimeout),
            "\nEnter the IP Address [192.0.2.10]: ");
  terminal_.send("\n");
  answer("Enter the Subnet Mask [255.255.255.0]: ", "exit");
  answer("Please re-type exit to confirm: ", "exit");
  EXPECT_EQ(terminal_.readUntil(kPause, kE2eTimeout),
            std::string("exit\nExiting Network Configuration\n") + kPause);

  terminal_.send("\n");
  EXPECT_EQ(terminal_.readUntil("Enter an option: ", kE2eTimeout),
            std::string("\n") + informationScreen(originalValues()));
  terminal_.send("3\n");
  answer("Exit. Are you sure (Y/N) [N]: ", "y");
  EXPECT_EQ(terminal_.wait(kE2eTimeout), 0) << errors();
  EXPECT_EQ(interfaceFileNow(), kOriginalFile);
  EXPECT_EQ(log("commands.log"), "");
}

}  // namespace
}  // namespace console::test
