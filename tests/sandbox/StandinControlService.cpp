// Stand-in for the Zorvane Managed control service, run inside the sandbox by run-sandbox.
//
//   zorvane-managed-standin STATE_DIR
//
// Serves /run/zorvane-managed/control.sock in the mode named by STATE_DIR/config/control
// (reply, silent, close, absent or dead; reply when the file is missing), logs every byte it
// receives to STATE_DIR/log/control.log, writes "ready" on standard output once the socket is
// set up, and ends when its parent (the sandboxed command) ends.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kSocketPath = "/run/zorvane-managed/control.sock";

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string trimmed(std::string text) {
  const auto end = text.find_last_not_of(" \t\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "zorvane-managed-standin: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the client has gone; nothing to do about it
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads and logs what the client sends, up to its first line end or, with `toTheEnd`, until
// it closes its side. Nothing is kept in memory, so a flood cannot grow the service.
void receive(int fd, const std::string& logPath, bool toTheEnd) {
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::string_view chunk(buffer, static_cast<std::size_t>(n));
    if (log >= 0 && write(log, chunk.data(), chunk.size()) < 0) {
      // A lost log line shows up in the test that reads it.
    }
    if (!toTheEnd && chunk.find('\n') != std::string_view::npos) break;
  }
  if (log >= 0) close(log);
}

int boundSocket() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) fail("socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, kSocketPath, sizeof address.sun_path - 1);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) fail("bind");
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  // End with the sandboxed command, and keep clear of its terminal's signals.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  setsid();
  if (argc != 2) {
    std::fprintf(stderr, "usage: zorvane-managed-standin STATE_DIR\n");
    return 2;
  }
  const std::string state = argv[1];
  const std::string mode = trimmed(readFile(state + "/config/control").value_or("reply"));
  const std::string logPath = state + "/log/control.log";

  unlink(kSocketPath);  // left over from an earlier run
  int listener = -1;
  if (mode == "dead") {
    close(boundSocket());  // the file stays, nobody listens
  } else if (mode == "reply" || mode == "silent" || mode == "close") {
    listener = boundSocket();
    if (listen(listener, 16) < 0) fail("listen");
  } else if (mode != "absent") {
    std::fprintf(stderr, "zorvane-managed-standin: unknown mode \"%s\"\n", mode.c_str());
    return 2;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  if (listener < 0) {
    for (;;) pause();
  }
  for (;;) {
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      fail("accept");
    }
    if (mode == "reply") {
      receive(client, logPath, false);
      // Read for every connection, so a test may change the reply while the console runs.
      writeAll(client, readFile(state + "/config/control-reply").value_or("{\"status\":\"ok\"}\n"));
    } else {
      receive(client, logPath, mode == "silent");
    }
    close(client);
  }
}
