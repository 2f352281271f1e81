/*
 * Checks how StandardApplianceService reads and writes files by running it against real files in a
 * temporary folder and looking at content, mode, owner, inode, extended attributes and leftover
 * directory entries. The inode is the main evidence of the path a write took: a new one means a
 * temporary file was renamed over the old, the same one means the file was written in place or not
 * touched. Cases that change user, mount namespace or signal handling run in a child process,
 * which builds its own service and hands its verdict back as an exit status. The injected cases
 * instead pass in system calls that fail at a chosen call, so the steps of a save can be failed
 * without root. The fixture fixes the umask around each test, because several tests compare exact
 * permission bits.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "console/SignalHandlers.h"
#include "console/system/AtomicFileWriter.h"
#include "console/system/StandardApplianceService.h"
#include "fakes/FailingSystemCalls.h"
#include "support/CaseName.h"
#include "support/ChildProcess.h"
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
using test::runInChild;
using test::TemporaryFolder;
using test::writeFile;

// First line of the report that a failed read raises. The tests expect a second line after it with
// the call, the path and the system's error text, each line ending in a newline.
const char* const kReadError = "Error reading from file";
const char* const kWriteError = "Error writing to file";
// Serves as both user id and group id, so a file given to nobody is compared with this value for
// st_uid and for st_gid.
constexpr uid_t kNobody = 65534;
constexpr int kSkip = 77;  // exit status of a child that cannot set up its case

// Follows symbolic links. The keyword struct is needed in the return type because the function
// stat hides the type of the same name.
struct stat statOf(const std::string& path) {
  // Zeroed first, so a path that cannot be examined yields inode 0, mode 0 and size 0 rather than
  // stray values.
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status;
}

// Lists one level only, names without the folder. Dot files are included, which is what lets a
// leftover ".ifcfg-eth0.tmp-..." show up, and a set makes the comparison independent of directory
// order.
std::set<std::string> entriesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Gives the file to `owner` and `group` when running as root; the tests that need that are
// skipped otherwise.
void giveAway(const std::string& path, uid_t owner, gid_t group) {
  if (::geteuid() == 0) {
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0) << path;
  }
}

// An extended attribute's value; no value when it is missing or cannot be read.
std::optional<std::string> attributeOf(const std::string& path, const char* name) {
  // Linux limits an attribute value to 65536 bytes, so one call is enough and no size query is
  // needed first.
  std::string value(65536, '\0');
  const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (size < 0) return std::nullopt;
  // An attribute that exists but is empty has size 0 and comes back as "", which stays distinct
  // from no value at all.
  value.resize(static_cast<std::size_t>(size));
  return value;
}

// Flags of 0 create the attribute or replace it. Callers use a false result to skip where the file
// system has no user attributes.
bool setAttribute(const std::string& path, const char* name, const std::string& value) {
  return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// A POSIX ACL as the kernel stores it in system.posix_acl_*: a version, then (tag,
// permissions, id) entries in tag order, little-endian.
std::string aclOf(const std::vector<std::array<unsigned, 3>>& entries) {
  std::string acl;
  // Appends the low byte first: put(258, 2) adds 0x02 and then 0x01.
  const auto put = [&acl](unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  // The four-byte version comes before the entries, and each entry adds eight bytes, so the five
  // entries of accessAcl() give 4 + 5 * 8 = 44 bytes.
  put(2, 4);
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return acl;
}

// Fills the id field of entries that name no particular user or group. In these lists only the
// 0x02 entry carries a real id.
constexpr unsigned kNoId = 0xFFFFFFFF;
// The owner rw, the user nobody r, the group r, mask r, others r.
std::string accessAcl() {
  return aclOf(
      {{0x01, 6, kNoId}, {0x02, 4, kNobody}, {0x04, 4, kNoId}, {0x10, 4, kNoId}, {0x20, 4, kNoId}});
}

class GatewayFileTest : public ::testing::Test {
 protected:
  // With this mask a file created with 0666 ends as 0644 and a folder created with 0777 as 0755,
  // whatever mask the test program was started with.
  void SetUp() override { oldMask_ = ::umask(022); }
  void TearDown() override { ::umask(oldMask_); }

  // Runs `body` in a child that has become the unprivileged user nobody; only the tests of
  // GatewayFileAsNobodyTest, which skip where that cannot be done, call it.
  void asNobody(const std::function<int()>& body) {
    ::chmod(folder_.path().c_str(), 0755);  // nobody may enter but not create
    // The switch of user cannot be undone, so it happens in the child and the test process stays
    // root for its later checks. Here kSkip counts as a failure, since SetUp has already shown
    // that the switch works.
    EXPECT_EQ(runInChild([&] { return becomeNobody() ? body() : kSkip; }), 0);
  }

  // The user id must go last: once it has changed, the process no longer has the privilege to drop
  // groups or change its group id. The first call that fails stops the rest.
  static bool becomeNobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
  }

  TemporaryFolder folder_;
  // Works as the user running the tests, with the real system calls. Tests that need another user,
  // a private mount or failing calls build a service of their own.
  StandardApplianceService gateway_;
  mode_t oldMask_ = 0;
};

// The cases that need root: they hand files to nobody and write them as nobody. A skip in
// SetUp keeps the test body from running at all.
class GatewayFileAsNobodyTest : public GatewayFileTest {
 protected:
  void SetUp() override {
    // Must run before a possible skip, because TearDown still runs after one and would otherwise
    // set the umask to the initial 0 of oldMask_.
    GatewayFileTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to the user nobody";
    // Being root is not enough in some containers, where the ids of nobody may not be mapped, so
    // the switch is tried once in a throwaway child.
    if (runInChild([] { return becomeNobody() ? 0 : kSkip; }) != 0) {
      GTEST_SKIP() << "cannot switch to the user nobody";
    }
  }
};

TEST_F(GatewayFileTest, ReadFromFileReturnsBytesAsTheyAreDecoded) {
  // The literals are split because a hex escape takes in every hex digit that follows: "\xBF1" and
  // "\xFFb" would each be read as one overlong escape. The byte 0xFF cannot occur in UTF-8, so it
  // is expected back as the replacement character, the three bytes EF BF BD.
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

TEST_F(GatewayFileTest, ReadingMissingFileOrDirectoryRaisesNamingTheFile) {
  const std::string missing = folder_ / "missing";
  const std::string folder = folder_.path();
  const struct {
    std::string path;
    std::string cause;
  } cases[] = {{missing, "open " + missing + ": No such file or directory"},
               {folder, "open " + folder + ": Is a directory"}};
  for (const auto& c : cases) {
    const std::string report = std::string(kReadError) + "\n" + c.cause + "\n";
    EXPECT_EQ(reportRaisedBy([&] { gateway_.readFromFile(c.path); }), report);
    // Nothing reads from the returned stream, so the error has to come from opening it and not
    // from a first read.
    EXPECT_EQ(reportRaisedBy([&] { gateway_.getInputStream(c.path); }), report);
  }
  // The same failures seen as a message and an errno value, which shows that the error number
  // survives next to the text.
  EXPECT_EQ(errorRaisedBy([&] { gateway_.readFromFile(missing); }),
            (RaisedError{kReadError, ENOENT}));
  EXPECT_EQ(errorRaisedBy([&] { gateway_.getInputStream(folder); }),
            (RaisedError{kReadError, EISDIR}));
}

TEST_F(GatewayFileTest, ReadingAnythingButARegularFileRaisesAtOnce) {
  const std::string fifo = folder_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string zero = folder_ / "zero";  // would be read until memory ran out
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::string socketPath = folder_ / "socket";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Zeroed so that the path copied in below, at most one byte less than the array, stays
  // terminated by a null byte.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  // Binding creates the socket's entry in the folder. That is all the case needs, so the socket is
  // never set to listen.
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const struct {
    std::string path;
    std::string cause;
  } cases[] = {
      // A FIFO with no writer would block an open(2) made without O_NONBLOCK for ever.
      {fifo, ": not a regular file but a FIFO"},
      {zero, ": not a regular file but a character device"},
      {socketPath, ": No such device or address"},  // the system's own refusal
  };
  for (const auto& c : cases) {
    const std::string report = std::string(kReadError) + "\nopen " + c.path + c.cause + "\n";
    EXPECT_EQ(reportRaisedBy([&] { gateway_.readFromFile(c.path); }), report);
    EXPECT_EQ(reportRaisedBy([&] { gateway_.getInputStream(c.path); }), report);
  }
  ::close(listener);
}

TEST_F(GatewayFileTest, InputStreamReadsFromTheStartAndClosesItsFile) {
  writeFile(folder_ / "file", "IPADDR=10.0.0.1\n");
  // A new descriptor takes the lowest free number, so opening and closing one here records which
  // number the stream is going to use.
  const int before = ::open("/dev/null", O_RDONLY);
  ::close(before);
  {
    // The enclosing block ends the stream's life before the second probe. If the stream kept its
    // file open, the number recorded above would still be taken and the probe would get a higher
    // one.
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
  // Two folder levels are missing, opt and opt/appliance, so one write has to create both before
  // the file.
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
  // Longer than anything written later, so a write that did not cut the file would leave a visible
  // tail.
  writeFile(file, "a much longer old content\nwith a tail\n");
  gateway_.writeToFile(file, "1");
  EXPECT_EQ(readFile(file), "1");

  // The overload for lines ends each line with a newline, while the one for text writes exactly
  // what it gets. An empty list therefore gives an empty file, not a single newline.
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
  if (root) giveAway(file, kNobody, kNobody);
  // Opened before the write, so this descriptor stays tied to the old inode even after the name
  // points to a new one.
  const int reader = ::open(file.c_str(), O_RDONLY);

  gateway_.writeToFile(file, std::vector<std::string>{"DEVICE=eth0"});

  EXPECT_EQ(readFile(file), "DEVICE=eth0\n");
  // A freshly created file would have 0644 under the fixture's umask, so 0640 can only have been
  // carried over from the old file.
  EXPECT_EQ(statOf(file).st_mode & 07777, 0640U);
  if (root) {
    EXPECT_EQ(statOf(file).st_uid, kNobody);
    EXPECT_EQ(statOf(file).st_gid, kNobody);
  }
  // The old file was never truncated: it was renamed over, with no temporary file left.
  std::array<char, 16> chunk{};
  // Had the old file been truncated and rewritten, this descriptor would see the new text instead
  // of the four old bytes.
  EXPECT_EQ(::read(reader, chunk.data(), chunk.size()), 4);
  EXPECT_EQ(std::string(chunk.data(), 4), "old\n");
  ::close(reader);
  EXPECT_EQ(entriesOf(folder_.path()), std::set<std::string>{"ifcfg-eth0"});
}

TEST_F(GatewayFileTest, WriteThroughSymbolicLinksWritesTheirTargetAndKeepsThem) {
  const std::string sub = folder_ / "sub";
  ::mkdir(sub.c_str(), 0755);
  // In the chain, link leads to sub/middle, whose "../real" counts from sub and so ends at real in
  // the top folder. Resolved from the folder of the first link it would point outside the
  // temporary folder.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
    const char* target;                                      // under the folder
    bool targetExists;
  } cases[] = {
      {"to an existing file", {{"link", "real"}}, "real", true},
      {"dangling, relative", {{"link", "real"}}, "real", false},
      {"dangling, absolute", {{"link", folder_ / "sub/real"}}, "sub/real", false},
      {"a chain, relative to each link's folder",
       {{"link", "sub/middle"}, {"sub/middle", "../real"}},
       "real",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what an earlier case left, so that a dangling link really dangles. Removing a path
    // that does not exist is not an error.
    std::filesystem::remove(folder_ / "real");
    std::filesystem::remove(folder_ / "sub/real");
    if (c.targetExists) writeFile(folder_ / c.target, "old\n");
    for (const auto& [link, pointsTo] : c.links) {
      // Removes the link itself, not what it points to, so a target written just above stays.
      std::filesystem::remove(folder_ / link);
      std::filesystem::create_symlink(pointsTo, folder_ / link);
    }
    gateway_.writeToFile(folder_ / "link", "new");
    for (const auto& link : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(folder_ / link.first)) << link.first;
    }
    // The status is taken without following links, so a target that had itself become a link would
    // fail here.
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(folder_ / c.target)));
    EXPECT_EQ(readFile(folder_ / c.target), "new");
  }
  // A link to itself can never be resolved. The expected cause names the path the caller gave.
  const std::string loop = folder_ / "loop";
  std::filesystem::create_symlink("loop", loop);
  EXPECT_EQ(reportRaisedBy([&] { gateway_.writeToFile(loop, "1"); }),
            std::string(kWriteError) + "\nopen " + loop + ": Too many levels of symbolic links\n");
}

TEST_F(GatewayFileTest, WritingOverADirectoryRaises) {
  EXPECT_EQ(errorRaisedBy([&] { gateway_.writeToFile(folder_.path(), "1"); }),
            (RaisedError{kWriteError, EISDIR}));
  writeFile(folder_ / "plain", "");
  // Here a parent of the path is a plain file, so the missing folder cannot be created and the
  // error is ENOTDIR rather than EISDIR.
  EXPECT_EQ(errorRaisedBy([&] { gateway_.writeToFile(folder_ / "plain/below", "1"); }),
            (RaisedError{kWriteError, ENOTDIR}));
}

TEST_F(GatewayFileTest, FailedWriteOnAFullDiskLeavesTheOldFileWhole) {
  const std::string small = folder_ / "small";
  ::mkdir(small.c_str(), 0755);
  const std::string file = small + "/ifcfg-eth0";
  // The child leaves the shared mount namespace and makes its mounts private before mounting, so
  // the tmpfs does not spread to the host and goes away with the child. Its exit status tells
  // which check failed, from 1 to 4.
  const int code = runInChild([&] {
    // A tiny tmpfs, seen only by this child, that is then filled up.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return kSkip;
    }
    // Must come after the mount, which hides what the folder held, and before the filler, which
    // leaves no room for it.
    writeFile(file, "old content\n");
    const int filler = ::open((small + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'f');
    // Writes until the tmpfs, 64 KiB in all, takes no more. A partial write still counts as
    // progress, so the loop ends only once not a single byte fits.
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);

    StandardApplianceService gateway;
    const std::string text(20000, 'n');
    const RaisedError full{kWriteError, ENOSPC};
    if (errorRaisedBy([&] { gateway.writeToFile(file, text); }) != full) return 1;
    // Each line takes 14 bytes with its newline, 28000 in all, so this overload also needs far
    // more space than is left.
    const std::vector<std::string> lines(2000, "DNS1=10.0.0.1");
    if (errorRaisedBy([&] { gateway.writeToFile(file, lines); }) != full) return 2;
    if (readFile(file) != "old content\n") return 3;
    // The filler belongs here. A third name would be a temporary file that the failed saves left
    // and that would hold space on a full disk.
    if (entriesOf(small) != std::set<std::string>{"ifcfg-eth0", "filler"}) return 4;
    return 0;
  });
  // The skip is issued by the parent because the child can only report through its exit status.
  if (code == kSkip) GTEST_SKIP() << "no private mount namespace with a tmpfs here (needs root)";
  EXPECT_EQ(code, 0);
}

TEST_F(GatewayFileAsNobodyTest, FolderWithoutWriteAccessGetsTheFileWrittenInPlace) {
  const std::string file = folder_ / "ifcfg-eth0";
  writeFile(file, "a much longer old content\n");
  ::chmod(file.c_str(), 0600);
  giveAway(file, kNobody, kNobody);
  // Nobody may write this file but may not create entries in its folder, so a replacement is
  // impossible and the inode has to stay the same.
  const ino_t inode = statOf(file).st_ino;
  asNobody([&] {
    StandardApplianceService gateway;
    // Shorter than the old content, so a write in place that did not cut the file would leave part
    // of the old text behind.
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
    // In order: a file nobody may only read, a new file in a folder closed to nobody, and a file
    // nobody may not read, once through each way of reading. The expected errors below stand in
    // the same order.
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
  // The name "missing" must not appear, since the refused write may not leave even an empty file.
  EXPECT_EQ(entriesOf(folder_.path()), (std::set<std::string>{"read-only", "secret"}));
}

TEST_F(GatewayFileAsNobodyTest, FileThatMayNotBeWrittenStaysInAFolderThatMay) {
  // The folder would take a new file; the file itself is closed to the writer all the same.
  const std::string open = folder_ / "open";
  ::mkdir(open.c_str(), 0755);
  // Nobody owns the folder, so a rename over the file would succeed. The refusal can only come
  // from respecting the permissions of the file itself.
  giveAway(open, kNobody, kNobody);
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
  // A replacement made by the child would belong to nobody, so owner 0 confirms that this is still
  // the old file.
  EXPECT_EQ(statOf(file).st_uid, 0U);
  EXPECT_EQ(entriesOf(open), std::set<std::string>{"ifcfg-eth0"});
}

TEST_F(GatewayFileTest, WriteKeepsExtendedAttributesAndDropsNewOnes) {
  const std::string file = folder_ / "ifcfg-eth0";
  writeFile(file, "old\n");
  // Doubles as the probe for support, which is why failing here skips the test while the later
  // attributes are asserted.
  if (!setAttribute(file, "user.console-test", "kept")) {
    GTEST_SKIP() << "no user attributes on this file system";
  }
  // An empty value is easily mistaken for a missing attribute when copying, so it gets a check of
  // its own.
  ASSERT_TRUE(setAttribute(file, "user.empty", ""));
  ASSERT_TRUE(setAttribute(file, "system.posix_acl_access", accessAcl()));
  // Read back rather than taken from accessAcl(), so the comparison is with what the kernel
  // stored.
  const std::optional<std::string> acl = attributeOf(file, "system.posix_acl_access");
  // Taken after the ACL is set, because setting one also rewrites the permission bits, with the
  // mask standing in the group's place.
  const mode_t mode = statOf(file).st_mode & 07777;
  const ino_t inode = statOf(file).st_ino;

  gateway_.writeToFile(file, std::vector<std::string>{"DEVICE=eth0"});

  EXPECT_NE(statOf(file).st_ino, inode);  // replaced, not written in place
  EXPECT_EQ(attributeOf(file, "user.console-test"), "kept");
  EXPECT_EQ(attributeOf(file, "user.empty"), "");
  EXPECT_EQ(attributeOf(file, "system.posix_acl_access"), acl);
  EXPECT_EQ(statOf(file).st_mode & 07777, mode);

  // A folder's default ACL would give the new file an ACL that the old one did not have.
  const std::string inherited = folder_ / "inherits";
  ::mkdir(inherited.c_str(), 0755);
  const std::string plain = inherited + "/plain";
  // Created before the folder gets its default ACL, so this file has none. The file that replaces
  // it is created afterwards and would inherit one.
  writeFile(plain, "old\n");
  ASSERT_TRUE(setAttribute(inherited, "system.posix_acl_default",
                           aclOf({{0x01, 7, kNoId},
                                  {0x02, 6, kNobody},
                                  {0x04, 4, kNoId},
                                  {0x10, 6, kNoId},
                                  {0x20, 4, kNoId}})));
  gateway_.writeToFile(plain, "new");
  EXPECT_EQ(readFile(plain), "new");
  EXPECT_EQ(attributeOf(plain, "system.posix_acl_access"), std::nullopt);
  EXPECT_EQ(statOf(plain).st_mode & 07777, 0644U);
  EXPECT_EQ(entriesOf(inherited), std::set<std::string>{"plain"});
}

// Makes `text` match itself literally inside a std::regex.
std::string literal(const std::string& text) {
  // Matches one character that has a meaning in a regular expression, including the braces used by
  // the placeholders.
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  // "$&" stands for the matched character and the backslash before it is kept, so "{temp}" becomes
  // "\{temp\}" and a dot becomes "\.".
  return std::regex_replace(text, special, R"(\$&)");
}

// One injected run and its expected outcome. Each failure gives a call's name, which call of that
// name fails, counted from 1, and the errno it fails with, so {"open", 2, EMFILE} lets the first
// open through and fails the second.
struct InjectedCase {
  const char* name;
  std::vector<FailingSystemCalls::Failure> failures;
  std::string cause;  // "{temp}", "{file}" and "{folder}" stand for those paths; "" = saved
  const char* content;
  bool inPlace;  // the old file's inode holds the result (untouched or written in place)
  // Set where the failing call is reached only if the old file has an attribute to copy; without
  // one the failure would never fire.
  bool needsAttribute = false;
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const InjectedCase& c, std::ostream* out) { *out << c.name; }

class GatewayFileInjectedTest : public GatewayFileTest,
                                public ::testing::WithParamInterface<InjectedCase> {};

// Each call of the replacement fails in turn. Before the rename the old file stays whole; the
// reasons a plain write survives make it write in place; no temporary file is ever left; the
// cause names the call, its file and its error. Needs no root.
TEST_P(GatewayFileInjectedTest, FailedCallIsNamedAndLeavesNoTemporaryFile) {
  const InjectedCase& c = GetParam();
  const std::string file = folder_ / "ifcfg-eth0";
  writeFile(file, "old content\n");
  // Tried in every case, so that the check at the end also covers attributes after a failed save
  // and after a write in place.
  const bool attributes = setAttribute(file, "user.console-test", "kept");
  if (c.needsAttribute && !attributes) GTEST_SKIP() << "no user attributes on this file system";
  const ino_t inode = statOf(file).st_ino;

  FailingSystemCalls calls(c.failures);
  StandardApplianceService gateway(calls);
  // A save that raises nothing gives the empty string, which only the empty pattern of a case
  // without a cause can match.
  const std::string report = reportRaisedBy([&] {
                               gateway.writeToFile(file, std::vector<std::string>{"DEVICE=eth0"});
                             }).value_or("");

  // The cause is escaped before the placeholders are filled in, so the braces are escaped too.
  // That is why the names below are searched for in their escaped form.
  std::string pattern =
      c.cause.empty() ? "" : literal(std::string(kWriteError) + "\n" + c.cause + "\n");
  // The temporary file sits in the same folder under a hidden name made of the file's name, the
  // process id and a number. The number is not known beforehand, so it is matched by digits, and
  // this is why the report is compared by pattern at all.
  const std::pair<std::string, std::string> names[] = {
      {literal("{temp}"),
       literal(folder_ / ".ifcfg-eth0.tmp-" + std::to_string(::getpid())) + "-[0-9]+"},
      {literal("{file}"), literal(file)},
      {literal("{folder}"), literal(folder_.path())}};
  for (const auto& [name, path] : names) {
    // Repeats until the placeholder is gone. The loop ends because no replacement contains a
    // placeholder again.
    for (std::size_t at; (at = pattern.find(name)) != std::string::npos;) {
      pattern.replace(at, name.size(), path);
    }
  }
  EXPECT_TRUE(std::regex_match(report, std::regex(pattern))) << report << "\n  vs " << pattern;
  EXPECT_EQ(readFile(file), c.content);
  // An unchanged inode covers two outcomes, an untouched file and one written in place. The
  // content check before it tells them apart.
  EXPECT_EQ(statOf(file).st_ino == inode, c.inPlace);
  EXPECT_EQ(entriesOf(folder_.path()), std::set<std::string>{"ifcfg-eth0"});
  if (attributes) {
    EXPECT_EQ(attributeOf(file, "user.console-test"), "kept");
  }
}

const char* const kOld = "old content\n";
const char* const kNew = "DEVICE=eth0\n";

// The counts follow the order of a save. The first open, write and fsync act on the temporary
// file; after a successful rename the second open and fsync act on the folder. If the rename is
// refused with EXDEV, the second open and write act on the file itself. InPlaceWrite expects an
// empty file, because by the time that write fails the old content has already been cut off.
INSTANTIATE_TEST_SUITE_P(
    Calls, GatewayFileInjectedTest,
    ::testing::Values(
        InjectedCase{"Saved", {}, "", kNew, false},
        InjectedCase{"Open", {{"open", 1, EIO}}, "open {temp}: Input/output error", kOld, true},
        InjectedCase{
            "Fchown", {{"fchown", 1, EIO}}, "fchown {temp}: Input/output error", kOld, true},
        InjectedCase{"Listxattr",
                     {{"listxattr", 1, EIO}},
                     "listxattr {file}: Input/output error",
                     kOld,
                     true},
        InjectedCase{"Getxattr",
                     {{"getxattr", 1, EIO}},
                     "getxattr {file}: Input/output error",
                     kOld,
                     true,
                     true},
        InjectedCase{"Fsetxattr",
                     {{"fsetxattr", 1, EIO}},
                     "fsetxattr {temp}: Input/output error",
                     kOld,
                     true,
                     true},
        InjectedCase{"Flistxattr",
                     {{"flistxattr", 1, EIO}},
                     "flistxattr {temp}: Input/output error",
                     kOld,
                     true},
        InjectedCase{
            "Fchmod", {{"fchmod", 1, EIO}}, "fchmod {temp}: Input/output error", kOld, true},
        InjectedCase{
            "Write", {{"write", 1, ENOSPC}}, "write {temp}: No space left on device", kOld, true},
        InjectedCase{"Fsync", {{"fsync", 1, EIO}}, "fsync {temp}: Input/output error", kOld, true},
        InjectedCase{"Rename",
                     {{"rename", 1, EIO}},
                     "rename {temp} to {file}: Input/output error",
                     kOld,
                     true},
        // After the rename the new content is in place; the report still says what failed.
        InjectedCase{
            "FolderOpen", {{"open", 2, EMFILE}}, "open {folder}: Too many open files", kNew, false},
        InjectedCase{
            "FolderFsync", {{"fsync", 2, EIO}}, "fsync {folder}: Input/output error", kNew, false},
        // Refusals that a plain write survives: it writes in place.
        InjectedCase{"OpenRefusedInPlace", {{"open", 1, EACCES}}, "", kNew, true},
        InjectedCase{"OpenNotPermittedInPlace", {{"open", 1, EPERM}}, "", kNew, true},
        InjectedCase{"OpenReadOnlyInPlace", {{"open", 1, EROFS}}, "", kNew, true},
        InjectedCase{"OwnerNotPermittedInPlace", {{"fchown", 1, EPERM}}, "", kNew, true},
        InjectedCase{"OwnerUnmappedInPlace", {{"fchown", 1, EINVAL}}, "", kNew, true},
        InjectedCase{
            "AttributeNotPermittedInPlace", {{"fsetxattr", 1, EPERM}}, "", kNew, true, true},
        InjectedCase{"RenameBusyInPlace", {{"rename", 1, EBUSY}}, "", kNew, true},
        InjectedCase{"RenameCrossDeviceInPlace", {{"rename", 1, EXDEV}}, "", kNew, true},
        InjectedCase{"RenameNotPermittedInPlace", {{"rename", 1, EPERM}}, "", kNew, true},
        // Only where the write in place fails too is it an error.
        InjectedCase{"InPlaceOpen",
                     {{"rename", 1, EXDEV}, {"open", 2, ENOSPC}},
                     "open {file}: No space left on device",
                     kOld,
                     true},
        InjectedCase{"InPlaceWrite",
                     {{"rename", 1, EXDEV}, {"write", 2, EIO}},
                     "write {file}: Input/output error",
                     "",
                     true}),
    caseName);

TEST_F(GatewayFileAsNobodyTest, FileAnotherUserOwnsIsWrittenInPlaceKeepingItsOwner) {
  // A sticky folder, where only the owner may replace the file; and a folder of the writer's
  // own, where a replacement would take the file from its owner.
  const std::string sticky = folder_ / "sticky";
  ::mkdir(sticky.c_str(), 01777);
  ::chmod(sticky.c_str(), 01777);
  const std::string own = folder_ / "own";
  ::mkdir(own.c_str(), 0755);
  giveAway(own, kNobody, kNobody);
  // Nobody may write the first file through the bits for others and the second through its group.
  // Both belong to root, so keeping the owner rules out a replacement made by nobody.
  const struct {
    std::string file;
    gid_t group;
    mode_t mode;
  } cases[] = {{sticky + "/ifcfg-eth0", 0, 0666}, {own + "/ifcfg-eth0", kNobody, 0664}};
  std::vector<ino_t> inodes;
  for (const auto& c : cases) {
    writeFile(c.file, "old\n");
    // The mode is set explicitly after this, because the umask would have taken the write bits of
    // group and others away at creation.
    giveAway(c.file, 0, c.group);
    ::chmod(c.file.c_str(), c.mode);
    inodes.push_back(statOf(c.file).st_ino);
  }
  asNobody([&] {
    StandardApplianceService gateway;
    for (const auto& c : cases) {
      // The result holds a value only when an error was raised, so both writes have to succeed.
      if (errorRaisedBy([&] { gateway.writeToFile(c.file, "new"); })) return 1;
    }
    return 0;
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].file);
    EXPECT_EQ(readFile(cases[i].file), "new");
    EXPECT_EQ(statOf(cases[i].file).st_ino, inodes[i]);
    EXPECT_EQ(statOf(cases[i].file).st_uid, 0U);
    EXPECT_EQ(statOf(cases[i].file).st_gid, cases[i].group);
    EXPECT_EQ(entriesOf(std::filesystem::path(cases[i].file).parent_path()),
              std::set<std::string>{"ifcfg-eth0"});
  }
}

TEST_F(GatewayFileTest, FileThatIsAMountPointIsWrittenInPlace) {
  const std::string marker = folder_ / "initial-setup-complete";
  const std::string interface = folder_ / "ifcfg-eth0";
  writeFile(marker, "0");
  writeFile(interface, "IPADDR=10.0.0.1\n");
  // A rename over a mount point is refused with EBUSY, so here a real mount brings about what the
  // RenameBusyInPlace case injects. Both forms of writeToFile are tried.
  const int code = runInChild([&] {
    // Each file bound over itself, as a container binds in a configuration file.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(marker.c_str(), marker.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(interface.c_str(), interface.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return kSkip;
    }
    StandardApplianceService gateway;
    gateway.writeToFile(marker, "1");
    gateway.writeToFile(interface, std::vector<std::string>{"IPADDR=10.0.0.2"});
    if (readFile(marker) != "1" || readFile(interface) != "IPADDR=10.0.0.2\n") return 1;
    return 0;
  });
  if (code == kSkip) GTEST_SKIP() << "no private mount namespace here (needs root)";
  EXPECT_EQ(code, 0);
  // A bind mount shows the same file and not a copy, so the child's write is visible here although
  // its mounts are gone.
  EXPECT_EQ(readFile(marker), "1");
  EXPECT_EQ(entriesOf(folder_.path()),
            (std::set<std::string>{"ifcfg-eth0", "initial-setup-complete"}));
}

// Raises SIGTERM at the temporary file's sync, the moment a save is most exposed.
class SignalAtSync : public StandardSystemCalls {
 public:
  // The handler runs before raise returns, at a point where the temporary file exists and the
  // rename has not yet happened.
  int fsync(int fd) override {
    ::raise(SIGTERM);
    return StandardSystemCalls::fsync(fd);
  }
};

TEST_F(GatewayFileTest, SignalDuringASaveRemovesTheTemporaryFile) {
  const std::string file = folder_ / "ifcfg-eth0";
  writeFile(file, "old\n");
  // Forks directly instead of using runInChild because the test needs the raw wait status to see
  // that a signal ended the child.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Installed in the child only, so the test program keeps its own signal handling. The discard
    // hook is what removes the temporary file before the process ends.
    SignalHandlers::install({.discard = &AtomicFileWriter::removeTemporaryAfterSignal});
    SignalAtSync calls;
    StandardApplianceService gateway(calls);
    gateway.writeToFile(file, "new");
    ::_exit(0);  // not reached: the signal ends the child
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The child must die from the signal itself: a handler that cleaned up and then exited normally
  // would fail here. The signal number has a meaning only once WIFSIGNALED holds, hence the order.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(readFile(file), "old\n");
  EXPECT_EQ(entriesOf(folder_.path()), std::set<std::string>{"ifcfg-eth0"});
}

}  // namespace
}  // namespace console
