/*
 * Lets the control client talk over real Unix-domain sockets to a small service that runs on a
 * thread of the same process. A test picks a handler for ControlServer, calls send with a command
 * and compares the result: no value means the service said ok, a text is what the user would read.
 * The reply table covers how one answer is interpreted, the tests after it cover failed connects,
 * time limits and broken writes, and the last two call ControlSocket directly to see what ending
 * it by timer does.
 */
#include "console/control/ControlSocketClient.h"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "console/control/ControlFailure.h"
#include "console/control/ControlSocket.h"
#include "support/CaseName.h"
#include "support/ChildProcess.h"
#include "support/TemporaryFolder.h"

namespace console {
namespace {

using namespace std::chrono_literals;
using ::testing::AnyOf;
using ::testing::Eq;

constexpr const char* kSuffix = ". Please check the Zorvane Managed logs.";
// Expected when the answer line is blank, or is JSON with neither an ok status nor a message that
// can be shown.
constexpr const char* kError = "An error occurred. Please check the Zorvane Managed logs.";
constexpr const char* kNoResponse =
    "No response from service. Please check the Zorvane Managed logs.";
constexpr const char* kNotRunning =
    "Zorvane Managed service is not running. Please start the service and try again.";
constexpr const char* kPermission =
    "Permission denied. Please ensure the user is in the zorvane-control group.";
constexpr const char* kTimedOut = "Request timed out. Please check the Zorvane Managed logs.";
constexpr const char* kCommunication =
    "Communication error. Please check the Zorvane Managed logs.";
constexpr const char* kFffd = "\xEF\xBF\xBD";
constexpr const char* kCommand = "zorvane-user-account-lock-remove";
// Two handler waits depend on this value: the 100 ms poll in the open-connection test must stay
// below it, and the handler of the stalled-write test sleeps three times as long.
constexpr auto kLimit = 300ms;

std::string systemText(int errorNumber) {
  return std::string(std::strerror(errorNumber)) + kSuffix;
}

// The JSON reader's own description of what is wrong with `text`, as the client reports it.
std::string jsonError(const std::string& text) {
  try {
    // Parsing here yields the library's exact wording, so the cases need no copy of it. The text
    // must be the line as the client parses it, without its line end.
    [[maybe_unused]] const nlohmann::json parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    return std::string(error.what()) + kSuffix;
  }
  throw std::logic_error("valid JSON: " + text);
}

// A Unix-domain stream socket bound at `path`; listening unless `listen` is false.
int boundSocket(const std::string& path, bool listen) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  // The conditions run left to right, so a failed step skips the later ones and errno still
  // belongs to it. The caller owns the returned descriptor.
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      (listen && ::listen(fd, 8) != 0)) {
    throw std::system_error(errno, std::system_category(), "bind " + path);
  }
  return fd;
}

// Reads up to and including the first LF, or to the end of the stream.
std::string readRequest(int fd) {
  std::string bytes;
  char c = 0;
  // Taking one byte at a time leaves anything behind the LF in the socket, where a later drain can
  // find it.
  while (::recv(fd, &c, 1, 0) == 1) {
    bytes.push_back(c);
    if (c == '\n') {
      break;
    }
  }
  return bytes;
}

// Reads until the peer closes.
std::string drain(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
    if (count <= 0) {
      return bytes;
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

// Sends what the peer takes; a peer that has gone is no failure here.
void sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // peer into an error return, where SIGPIPE would end the whole test process.
    const ssize_t count = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

// A stand-in control service: a listening socket whose thread serves `connections` accepted
// connections in turn with `handler`, closing each afterwards.
class ControlServer {
 public:
  using Handler = std::function<void(int fd)>;

  // The socket listens before the thread starts, so a client may connect as soon as the
  // constructor returns and waits in the backlog until accept takes it. Members are initialised in
  // declaration order: the folder, the path inside it, then the socket at that path.
  explicit ControlServer(Handler handler, int connections = 1)
      : path_(dir_ / "control.sock"), listenFd_(boundSocket(path_, true)) {
    // The thread owns the handler but reaches the listening socket through `this`, so the object
    // must stay in place and outlive the thread.
    thread_ = std::thread([this, handler = std::move(handler), connections] {
      for (int i = 0; i < connections; ++i) {
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) {
          return;  // woken by the destructor
        }
        handler(fd);
        ::close(fd);
      }
    });
  }
  ~ControlServer() {
    ::shutdown(listenFd_, SHUT_RDWR);  // wakes an accept that waits for nobody
    // Joining before the close keeps accept from running on a descriptor number that is closed or
    // already reused. It also waits for a running handler, so one that drains needs the client to
    // have closed its end by now.
    join();
    ::close(listenFd_);
  }
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }
  void join() {
    // The check makes a second call harmless: tests join early, before reading what the handler
    // wrote, and the destructor joins again.
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  test::TemporaryFolder dir_;
  std::string path_;
  int listenFd_;
  std::thread thread_;
};

// Answers the request with `reply`. The connection stays open until the client closes it,
// unless the reply has no line end: then the service ends the stream after it.
ControlServer::Handler replyWith(std::string reply) {
  return [reply = std::move(reply)](int fd) {
    // The request is consumed before the answer because closing a Unix socket with unread bytes
    // can reach the peer as a reset in place of the reply.
    readRequest(fd);
    sendAll(fd, reply);
    // A CR counts as a line end too. A reply with one gets no end of stream, so a client that
    // waited for more than the line would run into its time limit.
    if (reply.find_first_of("\r\n") == std::string::npos) {
      ::shutdown(fd, SHUT_WR);
    }
    drain(fd);
  };
}

struct ReplyCase {
  std::string name;
  std::string reply;
  std::optional<std::string> expected;
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const ReplyCase& replyCase, std::ostream* out) { *out << replyCase.name; }

std::vector<ReplyCase> replyCases() {
  // `ok` has 15 bytes, so substr leaves 1,048,561 blanks and the padded line is 1,048,576 bytes
  // without its LF; one more blank goes over the bound.
  const std::string megabyte(std::size_t{1} << 20, ' ');  // the bound: 1 MiB
  const std::string ok = R"({"status":"ok"})";
  // The surrounding object is a level too: 511 arrays make 512 levels and 512 arrays make 513.
  const auto nested = [](int arrays) {
    return R"({"status":"x","message":)" + std::string(static_cast<std::size_t>(arrays), '[') +
           std::string(static_cast<std::size_t>(arrays), ']') + "}\n";
  };
  // Success needs the string "ok" exactly; with a missing or different status the message decides.
  // Strings, numbers and booleans are shown as text, while null, an empty string, arrays and
  // objects give kError. Text behind an ok object on the same line is ignored.
  return {
      {"StatusOk", ok + "\n", std::nullopt},
      {"StatusOkWithMessage",
       R"({"message":"ignored","status":"ok","x":1})"
       "\n",
       std::nullopt},
      {"StatusOkThenText", ok + " trailing [text\n{\"status\":\"fail\"}\n", std::nullopt},
      {"StatusUpperCase",
       R"({"status":"OK"})"
       "\n",
       kError},
      {"StatusTrailingBlank",
       R"({"status":"ok "})"
       "\n",
       kError},
      {"MessageKeepsPercentAndLineEnds",
       R"({"status":"fail","message":"50% of %s\nnext\r\nline \u00e9"})"
       "\n",
       "50% of %s\nnext\r\nline \xC3\xA9"},
      {"MessageBlanksOnly",
       R"({"status":"fail","message":"   "})"
       "\n",
       "   "},
      {"MessageEmpty",
       R"({"status":"fail","message":""})"
       "\n",
       kError},
      {"MessageNull",
       R"({"status":"fail","message":null})"
       "\n",
       kError},
      {"MessageObject",
       R"({"status":"fail","message":{"text":"x"}})"
       "\n",
       kError},
      {"MessageArray",
       R"({"status":"fail","message":["x"]})"
       "\n",
       kError},
      {"MessageInteger",
       R"({"status":"fail","message":-42})"
       "\n",
       "-42"},
      {"MessageFloat",
       R"({"status":"fail","message":1.5})"
       "\n",
       "1.5"},
      {"MessageBoolean",
       R"({"status":"fail","message":false})"
       "\n",
       "false"},
      {"MessageNameCaseCounts",
       R"({"status":"fail","Message":"x"})"
       "\n",
       kError},
      {"StatusMissing",
       R"({"message":"no status"})"
       "\n",
       "no status"},
      {"StatusNull",
       R"({"status":null,"message":"null status"})"
       "\n",
       "null status"},
      {"StatusTrue",
       R"({"status":true,"message":"true status"})"
       "\n",
       "true status"},
      {"StatusNumber",
       R"({"status":0,"message":"number status"})"
       "\n",
       "number status"},
      {"StatusObject",
       R"({"status":{"status":"ok"},"message":"object status"})"
       "\n",
       "object status"},
      {"EmptyLine", "\n", kError},
      {"BlanksOnly", " \t  \n", kError},
      {"ArrayValue",
       R"([{"status":"ok"}])"
       "\n",
       kError},
      {"StringValue", "\"ok\"\n", kError},
      {"NumberValue", "42\n", kError},
      {"NullValue", "null\n", kError},
      {"InvalidJson", "not json\n", jsonError("not json")},
      {"NumberOverflow",
       R"({"status":"x","message":1e400})"
       "\n",
       jsonError(R"({"status":"x","message":1e400})")},
      {"ObjectAcrossLines",
       R"({"status":"fail",)"
       "\n"
       R"("message":"x"})"
       "\n",
       jsonError(R"({"status":"fail",)")},
      {"CarriageReturnEnd", "{\"status\":\"fail\",\"message\":\"cr\"}\r{\"status\":\"ok\"}", "cr"},
      {"CarriageReturnLineFeedEnd", "{\"status\":\"fail\",\"message\":\"crlf\"}\r\n" + ok + "\n",
       "crlf"},
      {"InvalidUtf8",
       "{\"status\":\"fail\",\"message\":\"a\xFF"
       "b\xC3\"}\n",
       std::string("a") + kFffd + "b" + kFffd},
      {"NoLineEndThenEnd", R"({"status":"fail","message":"unended"})", "unended"},
      {"OkWithoutLineEnd", ok, std::nullopt},
      {"NothingThenEnd", "", kNoResponse},
      {"LineOfExactlyTheBound", ok + megabyte.substr(ok.size()) + "\n", std::nullopt},
      {"LineOverTheBound", ok + megabyte.substr(ok.size()) + " \n",
       std::string("Reply too long") + kSuffix},
      {"Nesting512Levels", nested(511), kError},
      {"Nesting513Levels", nested(512),
       std::string("JSON nesting deeper than 512 levels") + kSuffix},
      {"NestingFarTooDeep", std::string(100000, '[') + "\n",
       std::string("JSON nesting deeper than 512 levels") + kSuffix},
  };
}

class ControlSocketClientReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ControlSocketClientReplyTest, GivesTheReplysResult) {
  ControlServer server(replyWith(GetParam().reply));
  EXPECT_EQ(ControlSocketClient(server.path(), kLimit).send(kCommand), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Replies, ControlSocketClientReplyTest, ::testing::ValuesIn(replyCases()),
                         test::caseName);

TEST(ControlSocketClientTest, RequestIsTheCommandWordAndLineFeedOnAnOpenConnection) {
  std::string received;
  bool stillOpen = false;
  ControlServer server([&](int fd) {
    received = readRequest(fd);
    // A client that had shut down its sending side would show the end of the stream here.
    pollfd pending{fd, POLLIN, 0};
    // Zero from poll means neither data nor a hang-up within 100 ms.
    stillOpen = ::poll(&pending, 1, 100) == 0;
    sendAll(fd, "{\"status\":\"ok\"}\n");
    received += drain(fd);
  });
  EXPECT_EQ(ControlSocketClient(server.path(), kLimit).send(kCommand), std::nullopt);
  // Joining first makes the thread's writes to both variables visible here.
  server.join();
  EXPECT_EQ(received, std::string(kCommand) + "\n");
  // 32 characters of command plus the LF.
  EXPECT_EQ(received.size(), 33U);
  EXPECT_TRUE(stillOpen);
}

TEST(ControlSocketClientTest, MissingSocketFileGivesTheSystemText) {
  test::TemporaryFolder dir;
  EXPECT_EQ(ControlSocketClient(dir / "missing.sock", kLimit).send(kCommand), systemText(ENOENT));
}

TEST(ControlSocketClientTest, SocketFileWithoutListenerIsNotRunning) {
  test::TemporaryFolder dir;
  // Closing the descriptor leaves the socket file in place, so connecting finds a file with nobody
  // behind it.
  const std::string path = dir / "control.sock";
  ::close(boundSocket(path, false));
  EXPECT_EQ(ControlSocketClient(path, kLimit).send(kCommand), kNotRunning);
}

TEST(ControlSocketClientTest, SocketTheUserMayNotOpenIsPermissionDenied) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run the client as another user";
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    GTEST_SKIP() << "no user nobody to run the client as";
  }
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  test::TemporaryFolder dir;
  const std::string path = dir / "control.sock";
  const int listenFd = boundSocket(path, true);
  // Others may enter the folder, so the refusal comes from the mode of the socket file itself.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0700), 0);

  // The identity change cannot be undone, so it happens in a child and the test process stays
  // root.
  const int status = test::runInChild([&] {
    // Order matters: clearing the groups and changing the group need root, which setuid gives up.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
      return 2;
    }
    const std::optional<std::string> result = ControlSocketClient(path, kLimit).send(kCommand);
    if (result == kPermission) {
      return 0;
    }
    std::fprintf(stderr, "the client said: %s\n", result.value_or("(no message)").c_str());
    return 1;
  });
  ::close(listenFd);
  EXPECT_EQ(status, 0) << "2: cannot become nobody; 1: another message (on standard error)";
}

TEST(ControlSocketClientTest, NoAnswerTimesOutAtTheLimitAndNotBefore) {
  ControlServer server([](int fd) { drain(fd); });
  const auto start = std::chrono::steady_clock::now();
  const std::optional<std::string> result =
      ControlSocketClient(server.path(), kLimit).send(kCommand);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result, kTimedOut);
  EXPECT_GE(elapsed, kLimit);
  // The wide margin allows for a slow machine; the lower bound above is the strict one.
  EXPECT_LT(elapsed, kLimit + 5s);
}

TEST(ControlSocketClientTest, AnswerRacingTheTimerGivesTheReplyOrTheTimeout) {
  // Answers from a little before to a little after the limit: whichever side wins, the
  // outcome is one of the two, never a fault (the sanitizers watch the shared socket).
  constexpr auto limit = 50ms;
  // Eleven rounds, answering 40 to 60 ms after the accept. The server ends within its round, so
  // its handler does not see `offset` change.
  for (auto offset = -10ms; offset <= 10ms; offset += 2ms) {
    ControlServer server([&](int fd) {
      const auto accepted = std::chrono::steady_clock::now();
      readRequest(fd);
      std::this_thread::sleep_until(accepted + limit + offset);
      sendAll(fd, "{\"status\":\"fail\",\"message\":\"late\"}\n");
      drain(fd);
    });
    EXPECT_THAT(ControlSocketClient(server.path(), limit).send(kCommand),
                AnyOf(Eq(std::optional<std::string>("late")), Eq(kTimedOut)))
        << "offset " << offset.count() << " ms";
  }
}

TEST(ControlSocketClientTest, WriteWaitingAtTheLimitTimesOut) {
  // A service that takes the connection but reads nothing keeps a large request's write
  // waiting until the limit ends it.
  ControlServer server([](int) { std::this_thread::sleep_for(kLimit * 3); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ControlSocketClient(server.path(), kLimit).send(std::string(8 << 20, 'x')), kTimedOut);
  // Staying under 600 ms shows that the timer ended the write, since the handler holds the
  // connection until 900 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kLimit * 2);
}

TEST(ControlSocketClientTest, ServiceGoneWhileTheRequestIsWrittenFailsTheWrite) {
  // A request far larger than the socket buffer keeps the write waiting when the service
  // closes without reading; the process must survive it (no SIGPIPE).
  ControlServer server([](int fd) { ::shutdown(fd, SHUT_RDWR); });
  // Either error can surface, depending on how far the close has got when the write fails.
  EXPECT_THAT(ControlSocketClient(server.path(), kLimit).send(std::string(8 << 20, 'x')),
              AnyOf(Eq(systemText(EPIPE)), Eq(systemText(ECONNRESET))));
}

TEST(ControlSocketClientTest, TwoCallsInARowAreIndependent) {
  std::atomic<int> served = 0;
  ControlServer server(
      [&](int fd) {
        // The drain returns when the client closes its first connection; until then the second
        // call waits in the backlog and could time out too.
        if (served++ == 0) {
          drain(fd);  // the first call times out
        } else {
          replyWith("{\"status\":\"ok\"}\n")(fd);
        }
      },
      2);
  const ControlSocketClient client(server.path(), kLimit);
  EXPECT_EQ(client.send(kCommand), kTimedOut);
  EXPECT_EQ(client.send(kCommand), std::nullopt);
  server.join();
  EXPECT_EQ(served, 2);
}

// What a read or write reports when the timer has ended the socket.
std::string failureOf(const std::function<void()>& operation) {
  try {
    // Other exception types pass through and fail the test.
    operation();
  } catch (const ControlFailure& failure) {
    return failure.message();
  }
  return "(no failure)";
}

TEST(ControlSocketTest, ReadWaitingWhenTheTimerEndsTheSocketIsTheTimeout) {
  ControlServer server([](int fd) { drain(fd); });
  ControlSocket socket;
  socket.connect(server.path());
  // The delay lets the main thread get into readSome first, so the end arrives while the read
  // waits.
  std::thread timer([&] {
    std::this_thread::sleep_for(50ms);
    socket.endByTimer();
  });
  char buffer[16];
  EXPECT_EQ(failureOf([&] { (void)socket.readSome(buffer); }), kTimedOut);
  timer.join();
  // A second close must be harmless and report success as well.
  EXPECT_EQ(socket.close(), 0);
  EXPECT_EQ(socket.close(), 0);
}

TEST(ControlSocketTest, ReadOrWriteStartingAfterTheTimerHasNoDescription) {
  ControlServer server([](int fd) { drain(fd); });
  ControlSocket socket;
  socket.connect(server.path());
  // No call is waiting at this moment, so the later ones meet an ended socket and report the
  // general failure, not the timeout.
  socket.endByTimer();
  char buffer[16];
  EXPECT_EQ(failureOf([&] { (void)socket.readSome(buffer); }), kCommunication);
  EXPECT_EQ(failureOf([&] { socket.writeAll("x\n"); }), kCommunication);
  EXPECT_EQ(socket.close(), 0);
}

}  // namespace
}  // namespace console
