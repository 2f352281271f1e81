// Feeds arbitrary service bytes, in arbitrary chunks, to the reply reading and evaluation.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "console/control/ControlFailure.h"
#include "console/control/ControlReply.h"
#include "console/text/Utf8.h"

namespace {

using Json = nlohmann::json;

constexpr const char* kTooDeep = "JSON nesting deeper than 512 levels";

// The reply's own tree builder must read what the library's tree parser reads: the same error
// description, or the same "status" and string "message". The library's `operator>>` reads the
// first value only, as the reply does, and has no depth bound of its own.
void agreesWithTheLibrarysTree(const std::string& line,
                               const std::variant<std::optional<std::string>, std::string>& got) {
  if (line.find_first_not_of(" \t\n\r") == std::string::npos) {
    return;  // no value, which the library's parser calls an error
  }
  Json value;
  try {
    std::istringstream in(line);
    in >> value;
  } catch (const Json::exception& error) {
    if (!std::holds_alternative<std::string>(got) || std::get<std::string>(got) != error.what()) {
      __builtin_trap();
    }
    return;
  }
  if (!std::holds_alternative<std::optional<std::string>>(got)) {
    __builtin_trap();  // the reply refused a line the library reads
  }
  const auto& message = std::get<std::optional<std::string>>(got);
  if (!value.is_object()) {
    return;
  }
  const auto status = value.find("status");
  const bool ok = status != value.end() && status->is_string() && *status == "ok";
  if (ok != !message) {
    __builtin_trap();
  }
  const auto text = value.find("message");
  if (!ok && text != value.end() && text->is_string() &&
      !text->get_ref<const std::string&>().empty() &&
      text->get_ref<const std::string&>() != *message) {
    __builtin_trap();
  }
}

}  // namespace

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
    std::optional<std::string> message;
    try {
      message = console::ControlReply::evaluate(*line);
    } catch (const console::ControlFailure& failure) {
      if (failure.what() != std::string_view(kTooDeep)) {
        agreesWithTheLibrarysTree(*line, std::string(failure.what()));
      }
      throw;
    }
    if (message && (message->empty() || console::decodeUtf8(*message) != *message)) {
      __builtin_trap();  // a message is never empty and always well-formed UTF-8
    }
    agreesWithTheLibrarysTree(*line, message);
  } catch (const console::ControlFailure& failure) {
    if (failure.message().empty()) {
      __builtin_trap();
    }
  }
  return 0;
}
