#include "console/control/ControlSocketClient.h"

#include <array>
#include <system_error>
#include <utility>

#include "console/control/ControlFailure.h"
#include "console/control/ControlReply.h"
#include "console/control/ControlSocket.h"
#include "console/control/TimeoutTimer.h"

namespace console {

ControlSocketClient::ControlSocketClient(std::string socketPath, std::chrono::milliseconds limit)
    : socketPath_(std::move(socketPath)), limit_(limit) {}

std::optional<std::string> ControlSocketClient::send(const std::string& command) const {
  try {
    return exchange(command);
  } catch (const ControlFailure& failure) {
    return failure.message();
  }
}

std::optional<std::string> ControlSocketClient::exchange(const std::string& command) const {
  ControlSocket socket;
  try {
    socket.connect(socketPath_);
  } catch (const ControlFailure&) {
    (void)socket.close();
    throw;
  }

  // Declared after the socket, so that on any way out the timer is cancelled and its thread
  // ended before the socket it touches is closed.
  std::optional<TimeoutTimer> timer;
  try {
    timer.emplace(limit_, [&socket] { socket.endByTimer(); });
  } catch (const std::system_error& error) {
    (void)socket.close();
    throw ControlFailure::described(error.code().message());
  }

  std::optional<std::string> result;
  std::optional<ControlFailure> pending;
  try {
    socket.writeAll(command + "\n");
    ControlReply reply;
    std::array<char, 4096> buffer{};
    for (;;) {
      const std::size_t count = socket.readSome(buffer);
      if (count == 0 || reply.append(std::string_view(buffer.data(), count))) {
        break;
      }
    }
    const std::optional<std::string> line = reply.line();
    result = line ? ControlReply::evaluate(*line)
                  : "No response from service. Please check the Zorvane Managed logs.";
  } catch (const ControlFailure& failure) {
    pending = failure;
  }

  // The timer is joined rather than left running: once cancelled it only wakes and leaves,
  // so this is immediate, and no thread outlives the socket it shares.
  timer->cancel();
  timer->stop();
  const int closeError = socket.close();

  if (pending) {
    throw *pending;
  }
  if (closeError != 0) {
    throw ControlFailure::systemError(closeError);
  }
  return result;
}

}  // namespace console
