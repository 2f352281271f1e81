// Feeds arbitrary service bytes, in arbitrary chunks, to the reply reading and evaluation.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/control/ControlFailure.h"
#include "console/control/ControlReply.h"
#include "console/text/Utf8.h"

// NOLINTNEXTLINE(readability-identifier-naming): the entry point libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte picks the size of the chunks, as reads of a socket would split them.
  const std::size_t chunk = data[0] % 32 + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  console::ControlReply reply;
  try {
    bool ended = false;
    while (!ended && !bytes.empty()) {
      ended = reply.append(bytes.substr(0, chunk));
      bytes.remove_prefix(bytes.size() < chunk ? bytes.size() : chunk);
    }
    const std::optional<std::string> line = reply.line();
    if (!line) {
      return 0;
    }
    if (line->find_first_of("\r\n") != std::string::npos || console::decodeUtf8(*line) != *line) {
      __builtin_trap();  // a line never holds a line end and is always well-formed UTF-8
    }
    const std::optional<std::string> message = console::ControlReply::evaluate(*line);
    if (message && (message->empty() || console::decodeUtf8(*message) != *message)) {
      __builtin_trap();  // a message is never empty and always well-formed UTF-8
    }
  } catch (const console::ControlFailure& failure) {
    if (failure.message().empty()) {
      __builtin_trap();
    }
  }
  return 0;
}
