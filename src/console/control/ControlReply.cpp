#include "console/control/ControlReply.h"

#include <nlohmann/json.hpp>

#include "console/control/ControlFailure.h"
#include "console/text/Utf8.h"

namespace console {

namespace {

using Json = nlohmann::json;

// Copying or printing a value recurses, so a hostile reply must not nest without bound; the
// reply the service sends is one flat object.
constexpr int kMaxDepth = 512;

constexpr std::string_view kJsonWhiteSpace = " \t\n\r";

// The first JSON value of `text`, or null when the text holds none (a null and no value read
// the same: neither has members). Whatever follows the first value is not examined.
Json parseFirstValue(std::string_view text) {
  Json value;
  if (text.find_first_not_of(kJsonWhiteSpace) == std::string_view::npos) {
    return value;
  }
  const auto refuseDeepNesting = [](int depth, Json::parse_event_t event, Json&) {
    // `depth` counts the containers around the one that starts.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxDepth) {
      throw ControlFailure::described("JSON nesting deeper than 512 levels");
    }
    return true;
  };
  // The tree builder that Json::parse uses with a callback; it is driven here without the
  // strict check that the input ends after the first value.
  nlohmann::detail::json_sax_dom_callback_parser<Json> builder(value, refuseDeepNesting, true);
  try {
    Json::sax_parse(text.data(), text.data() + text.size(), &builder, Json::input_format_t::json,
                    /*strict=*/false);
  } catch (const Json::exception& error) {
    throw ControlFailure::described(error.what());
  }
  return value;
}

// The member `name` of an object, or nullptr when it is absent or `value` is no object.
const Json* member(const Json& value, const char* name) {
  if (!value.is_object()) {
    return nullptr;
  }
  const auto found = value.find(name);
  return found == value.end() ? nullptr : &*found;
}

// A string as its text, a number or boolean in its text form, a container as empty text.
std::string valueText(const Json& value) {
  if (value.is_string()) {
    return value.get_ref<const std::string&>();
  }
  if (value.is_number() || value.is_boolean()) {
    return value.dump();
  }
  return "";
}

std::string statusText(const Json* status) {
  if (status == nullptr) {
    return "";
  }
  return status->is_null() ? "null" : valueText(*status);
}

std::optional<std::string> messageText(const Json* message) {
  if (message == nullptr || message->is_null()) {
    return std::nullopt;
  }
  return valueText(*message);
}

}  // namespace

bool ControlReply::append(std::string_view bytes) {
  if (ended_) {
    return true;
  }
  const std::size_t end = bytes.find_first_of("\r\n");
  const std::string_view part = bytes.substr(0, end);
  if (part.size() > kMaxLineBytes - bytes_.size()) {
    throw ControlFailure::described("Reply too long");
  }
  bytes_.append(part);
  ended_ = end != std::string_view::npos;
  return ended_;
}

std::optional<std::string> ControlReply::line() const {
  if (!ended_ && bytes_.empty()) {
    return std::nullopt;
  }
  return decodeUtf8(bytes_);
}

std::optional<std::string> ControlReply::evaluate(std::string_view line) {
  const Json value = parseFirstValue(line);
  if (statusText(member(value, "status")) == "ok") {
    return std::nullopt;
  }
  std::optional<std::string> message = messageText(member(value, "message"));
  if (!message || message->empty()) {
    return "An error occurred. Please check the Zorvane Managed logs.";
  }
  return message;
}

}  // namespace console
