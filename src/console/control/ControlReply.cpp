#include "console/control/ControlReply.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "console/control/ControlFailure.h"
#include "console/text/Utf8.h"

namespace console {

namespace {

using Json = nlohmann::json;

// Copying or printing a value recurses, so a hostile reply must not nest without bound; the
// reply the service sends is one flat object.
constexpr std::size_t kMaxDepth = 512;

constexpr std::string_view kJsonWhiteSpace = " \t\n\r";

// Builds the tree of one JSON value from the events of the library's public SAX interface,
// refusing a container that would be nested deeper than kMaxDepth levels.
class TreeBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit TreeBuilder(Json& root) : root_(root) {}

  bool null() override { return add(nullptr); }
  bool boolean(bool value) override { return add(value); }
  bool number_integer(number_integer_t value) override { return add(value); }
  bool number_unsigned(number_unsigned_t value) override { return add(value); }
  bool number_float(number_float_t value, const string_t& /*text*/) override { return add(value); }
  bool string(string_t& value) override { return add(value); }
  bool binary(binary_t& value) override { return add(value); }

  bool start_object(std::size_t /*elements*/) override { return open(Json::object()); }
  bool key(string_t& name) override {
    member_ = &(*open_.back())[name];  // a repeated name keeps its last value, as parse() does
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t /*elements*/) override { return open(Json::array()); }
  bool end_array() override { return close(); }

  // Every error of the reader, whatever its kind, ends the reading with its own description.
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const Json::exception& error) override {
    throw ControlFailure::described(error.what());
  }

 private:
  // Places `value` where the parser is: the root, the next element, or the member just named.
  Json* place(Json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  bool add(Json value) {
    place(std::move(value));
    return true;
  }

  bool open(Json container) {
    // `open_` holds the containers around the one that starts.
    if (open_.size() >= kMaxDepth) {
      throw ControlFailure::described("JSON nesting deeper than 512 levels");
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  Json& root_;
  // The open containers, outermost first. Pointers stay valid: a container's parent gains no
  // element while the container is open.
  std::vector<Json*> open_;
  Json* member_ = nullptr;
};

// The first JSON value of `text`, or null when the text holds none (a null and no value read
// the same: neither has members). Whatever follows the first value is not examined.
Json parseFirstValue(std::string_view text) {
  Json value;
  if (text.find_first_not_of(kJsonWhiteSpace) == std::string_view::npos) {
    return value;
  }
  TreeBuilder builder(value);
  try {
    // Not strict: the input need not end after the first value.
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
