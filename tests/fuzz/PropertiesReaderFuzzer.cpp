// Any bytes must read without a crash, give well-formed UTF-8, and give the same table
// however they are split between reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "console/config/PropertiesReader.h"
#include "console/text/Utf8.h"

namespace {

bool wellFormed(const std::string& text) { return console::decodeUtf8(text) == text; }

}  // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  console::PropertiesReader::Table whole;
  try {
    whole = console::PropertiesReader::parse(bytes);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  for (const auto& [key, value] : whole) {
    if (!wellFormed(key) || !wellFormed(value)) std::abort();
  }

  const std::size_t split = size == 0 ? 0 : data[0] % size;
  console::PropertiesReader reader;
  reader.feed(bytes.substr(0, split));
  reader.feed(bytes.substr(split));
  if (reader.finish() != whole) std::abort();
  return 0;
}
