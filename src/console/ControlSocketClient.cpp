/*
 * Stores the socket path and time limit it is constructed with; send() ignores its command and
 * throws std::logic_error on each call.
 */
#include "console/ControlSocketClient.h"

#include <stdexcept>

namespace console {

ControlSocketClient::ControlSocketClient(std::string socketPath, std::chrono::milliseconds limit)
    : socketPath_(std::move(socketPath)), limit_(limit) {}

std::optional<std::string> ControlSocketClient::send(const std::string&) const {
  throw std::logic_error("not built yet");
}

}  // namespace console
