#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The reply of the control service: its first line, gathered from the bytes as they arrive,
// and what that line means for the administrator.
class ControlReply {
 public:
  // A longer line is refused rather than held, whatever the service sends.
  static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

  // Takes the next bytes that arrived. Returns true once the line has ended (LF, CR or CR LF);
  // bytes after the line end are never looked at, and later calls change nothing. Throws
  // ControlFailure "Reply too long" when the line grows past kMaxLineBytes.
  bool append(std::string_view bytes);

  // The line without its line end, decoded as UTF-8 (ill-formed bytes become U+FFFD), once it
  // has ended or the stream has. No value when the stream ended before any byte arrived.
  [[nodiscard]] std::optional<std::string> line() const;

  // Reads the first JSON value of `line`: no value when the service reports success ("status"
  // is the text "ok"), otherwise the message for the administrator. Throws ControlFailure
  // described by the JSON reader when the line is no JSON, or is nested deeper than 512
  // levels.
  static std::optional<std::string> evaluate(std::string_view line);

 private:
  std::string bytes_;
  bool ended_ = false;
};

}  // namespace console
