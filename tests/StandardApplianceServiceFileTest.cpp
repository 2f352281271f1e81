#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/system/StandardApplianceService.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/RaisedError.h"
#include "support/TemporaryFolder.h"

namespace console {
namespace {

using test::errorRaisedBy;
using test::RaisedError;
using test::readFile;
using test::runInChild;
using test::TemporaryFolder;
using test::writeFile;

const char* const kReadError = "Error reading from file";
const char* const kWriteError = "Error writing to file";
constexpr uid_t kNobody = 65534;
constexpr int kSkip = 77;  // exit status of a child that cannot set up its case

struct stat statOf(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status;
}

std::set<std::string> entriesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class GatewayFileTest : public ::testing::Test {
 protected:
  void SetUp() override { oldMask_ = ::umask(022); }
  void TearDown() override { ::umask(oldMask_); }

  // Runs `body` in a child that has become the unprivileged user nobody; only the tests of
  // GatewayFileAsNobodyTest, which skip where that cannot be done, call it.
  void asNobody(const std::function<int()>& body) {
    ::chmod(folder_.path().c_str(), 0755);  // nobody may enter but not create
    EXPECT_EQ(runInChild([&] { return becomeNobody() ? body() : kSkip; }), 0);
  }

  static bool becomeNobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
  }

  TemporaryFolder folder_;
  StandardApplianceService gateway_;
  mode_t oldMask_ = 0;
};

// The cases that need root: they hand files to nobody and write them as nobody. A skip in
// SetUp keeps the test body from running at all.
class GatewayFileAsNobodyTest : public GatewayFileTest {
 protected:
  void SetUp() override {
    GatewayFileTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to the user nobody";
    if (runInChild([] { return becomeNobody() ? 0 : kSkip; }) != 0) {
      GTEST_SKIP() << "cannot switch to the user nobody";
    }
  }
};

TEST_F(GatewayFileTest, ReadFromFileReturnsBytesAsTheyAreDecoded) {
  const std::array<std::pair<std::string, std::string>, 4> cases{{
      {"1\n", "1\n"},
      {"", ""},
      {"\xEF\xBB\xBF"
       "1\r\n",
       "\xEF\xBB\xBF"
       "1\r\n"},  // byte-order mark and line end stay
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
  }};
  for (const auto& [content, text] : cases) {
    writeFile(folder_ / "file", content);
    EXPECT_EQ(gateway_.readFromFile(folder_ / "file"), text);
  }
}

TEST_F(GatewayFileTest, ReadingMissingFileOrDirectoryRaises) {
  EXPECT_EQ(errorRaisedBy([&] { gateway_.readFromFile(folder_ / "missing"); }),
            (RaisedError{kReadError, ENOENT}));
  EXPECT_EQ(errorRaisedBy([&] { gateway_.readFromFile(folder_.path()); }),
            (RaisedError{kReadError, EISDIR}));
  EXPECT_EQ(errorRaisedBy([&] { gateway_.getInputStream(folder_ / "missing"); }),
            (RaisedError{kReadError, ENOENT}));
  EXPECT_EQ(errorRaisedBy([&] { gateway_.getInputStream(folder_.path()); }),
            (RaisedError{kReadError, EISDIR}));
}

TEST_F(GatewayFileTest, InputStreamReadsFromTheStartAndClosesItsFile) {
  writeFile(folder_ / "file", "IPADDR=10.0.0.1\n");
  const int before = ::open("/dev/null", O_RDONLY);
  ::close(before);
  {
    const auto stream = gateway_.getInputStream(folder_ / "file");
    std::array<char, 6> chunk{};
    ASSERT_EQ(stream->read(chunk), 6U);
    EXPECT_EQ(std::string(chunk.data(), 6), "IPADDR");
  }
  // The stream's descriptor was released with it: the lowest free number is free again.
  const int after = ::open("/dev/null", O_RDONLY);
  ::close(after);
  EXPECT_EQ(after, before);
}

TEST_F(GatewayFileTest, WriteCreatesMissingFoldersAndExactBytes) {
  const std::string marker = folder_ / "opt/appliance/initial-setup-complete";
  gateway_.writeToFile(marker, "1");
  EXPECT_EQ(readFile(marker), "1");
  EXPECT_EQ(statOf(marker).st_size, 1);
  EXPECT_EQ(statOf(marker).st_mode & 07777, 0644U);  // default permissions less the umask
  EXPECT_EQ(statOf(folder_ / "opt").st_mode & 07777, 0755U);
  EXPECT_EQ(statOf(folder_ / "opt/appliance").st_mode & 07777, 0755U);
}

TEST_F(GatewayFileTest, WriteReplacesTheWholeOldContent) {
  const std::string file = folder_ / "ifcfg-eth0";
  writeFile(file, "a much longer old content\nwith a tail\n");
  gateway_.writeToFile(file, "1");
  EXPECT_EQ(readFile(file), "1");

  gateway_.writeToFile(file, std::vector<std::string>{"a", "b"});
  EXPECT_EQ(readFile(file), "a\nb\n");
  gateway_.writeToFile(file, std::vector<std::string>{});
  EXPECT_EQ(readFile(file), "");
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST_F(GatewayFileTest, WriteSwapsInANewFileKeepingModeAndOwner) {
  const std::string file = folder_ / "ifcfg-eth0";
  writeFile(file, "old\n");
  ::chmod(file.c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  }
  const int reader = ::open(file.c_str(), O_RDONLY);

  gateway_.writeToFile(file, std::vector<std::string>{"DEVICE=eth0"});

  EXPECT_EQ(readFile(file), "DEVICE=eth0\n");
  EXPECT_EQ(statOf(file).st_mode & 07777, 0640U);
  if (root) {
    EXPECT_EQ(statOf(file).st_uid, kNobody);
    EXPECT_EQ(statOf(file).st_gid, kNobody);
  }
  // The old file was never truncated: it was renamed over, with no temporary file left.
  std::array<char, 16> chunk{};
  EXPECT_EQ(::read(reader, chunk.data(), chunk.size()), 4);
  EXPECT_EQ(std::string(chunk.data(), 4), "old\n");
  ::close(reader);
  EXPECT_EQ(entriesOf(folder_.path()), std::set<std::string>{"ifcfg-eth0"});
}

TEST_F(GatewayFileTest, WriteThroughSymbolicLinkReplacesItsTarget) {
  writeFile(folder_ / "real", "old\n");
  std::filesystem::create_symlink(folder_ / "real", folder_ / "link");
  gateway_.writeToFile(folder_ / "link", "new");
  EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "link"));
  EXPECT_EQ(readFile(folder_ / "real"), "new");
}

TEST_F(GatewayFileTest, WritingOverADirectoryRaises) {
  EXPECT_EQ(errorRaisedBy([&] { gateway_.writeToFile(folder_.path(), "1"); }),
            (RaisedError{kWriteError, EISDIR}));
  writeFile(folder_ / "plain", "");
  EXPECT_EQ(errorRaisedBy([&] { gateway_.writeToFile(folder_ / "plain/below", "1"); }),
            (RaisedError{kWriteError, ENOTDIR}));
}

TEST_F(GatewayFileTest, FailedWriteOnAFullDiskLeavesTheOldFileWhole) {
  const std::string small = folder_ / "small";
  ::mkdir(small.c_str(), 0755);
  const std::string file = small + "/ifcfg-eth0";
  const int code = runInChild([&] {
    // A tiny tmpfs, seen only by this child, that is then filled up.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return kSkip;
    }
    writeFile(file, "old content\n");
    const int filler = ::open((small + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);

    StandardApplianceService gateway;
    const std::string text(20000, 'n');
    const RaisedError full{kWriteError, ENOSPC};
    if (errorRaisedBy([&] { gateway.writeToFile(file, text); }) != full) return 1;
    const std::vector<std::string> lines(2000, "DNS1=10.0.0.1");
    if (errorRaisedBy([&] { gateway.writeToFile(file, lines); }) != full) return 2;
    if (readFile(file) != "old content\n") return 3;
    if (entriesOf(small) != std::set<std::string>{"ifcfg-eth0", "filler"}) return 4;
    return 0;
  });
  if (code == kSkip) GTEST_SKIP() << "no private mount namespace with a tmpfs here (needs root)";
  EXPECT_EQ(code, 0);
}

TEST_F(GatewayFileAsNobodyTest, FolderWithoutWriteAccessGetsTheFileWrittenInPlace) {
  const std::string file = folder_ / "ifcfg-eth0";
  writeFile(file, "a much longer old content\n");
  ::chmod(file.c_str(), 0600);
  ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  const ino_t inode = statOf(file).st_ino;
  asNobody([&] {
    StandardApplianceService gateway;
    gateway.writeToFile(file, std::vector<std::string>{"a"});
    return 0;
  });
  EXPECT_EQ(readFile(file), "a\n");
  EXPECT_EQ(statOf(file).st_ino, inode);
  EXPECT_EQ(entriesOf(folder_.path()), std::set<std::string>{"ifcfg-eth0"});
}

TEST_F(GatewayFileAsNobodyTest, PermissionFailuresRaiseAndLeaveFilesAlone) {
  const std::string readOnly = folder_ / "read-only";
  writeFile(readOnly, "old\n");  // root's, 0644
  const std::string secret = folder_ / "secret";
  writeFile(secret, "s\n");
  ::chmod(secret.c_str(), 0600);
  asNobody([&] {
    StandardApplianceService gateway;
    const std::optional<RaisedError> results[] = {
        errorRaisedBy([&] { gateway.writeToFile(readOnly, "new"); }),
        errorRaisedBy([&] { gateway.writeToFile(folder_ / "missing", "new"); }),
        errorRaisedBy([&] { gateway.readFromFile(secret); }),
        errorRaisedBy([&] { gateway.getInputStream(secret); }),
    };
    const RaisedError expected[] = {
        {kWriteError, EACCES}, {kWriteError, EACCES}, {kReadError, EACCES}, {kReadError, EACCES}};
    for (std::size_t i = 0; i < std::size(results); ++i) {
      if (results[i] != expected[i]) return 1;
    }
    return 0;
  });
  EXPECT_EQ(readFile(readOnly), "old\n");
  EXPECT_EQ(entriesOf(folder_.path()), (std::set<std::string>{"read-only", "secret"}));
}

TEST_F(GatewayFileAsNobodyTest, FileThatMayNotBeWrittenStaysInAFolderThatMay) {
  // The folder would take a new file; the file itself is closed to the writer all the same.
  const std::string open = folder_ / "open";
  ::mkdir(open.c_str(), 0755);
  ASSERT_EQ(::chown(open.c_str(), kNobody, kNobody), 0);
  const std::string file = open + "/ifcfg-eth0";
  writeFile(file, "old\n");  // root's, 0644
  asNobody([&] {
    StandardApplianceService gateway;
    const RaisedError denied{kWriteError, EACCES};
    if (errorRaisedBy([&] { gateway.writeToFile(file, "new"); }) != denied) return 1;
    if (errorRaisedBy([&] { gateway.writeToFile(file, std::vector<std::string>{"a"}); }) !=
        denied) {
      return 2;
    }
    return 0;
  });
  EXPECT_EQ(readFile(file), "old\n");
  EXPECT_EQ(statOf(file).st_uid, 0U);
  EXPECT_EQ(entriesOf(open), std::set<std::string>{"ifcfg-eth0"});
}

}  // namespace
}  // namespace console
