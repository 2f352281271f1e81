#include "console/config/PropertiesReader.h"

#include <array>
#include <stdexcept>

#include "console/text/Utf8.h"

namespace console {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Resolves the escapes of a key or a value. Characters are collected as UTF-16 so that a
// \u escape pair can form one character; an unpaired surrogate becomes U+FFFD.
std::string unescape(std::string_view raw) {
  std::u16string units;
  units.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    char c = raw[i++];
    if (c != '\\') {
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
      continue;
    }
    // The reader never leaves a lone backslash at the end; should one come, it stands for
    // nothing.
    if (i == raw.size()) break;
    c = raw[i++];
    if (c == 'u') {
      if (raw.size() - i < 4) throw std::invalid_argument("Malformed \\uxxxx encoding.");
      unsigned value = 0;
      for (int k = 0; k < 4; ++k) {
        const int digit = hexValue(raw[i++]);
        if (digit < 0) throw std::invalid_argument("Malformed \\uxxxx encoding.");
        value = (value << 4U) | static_cast<unsigned>(digit);
      }
      units.push_back(static_cast<char16_t>(value));
      continue;
    }
    switch (c) {
      case 't':
        c = '\t';
        break;
      case 'n':
        c = '\n';
        break;
      case 'r':
        c = '\r';
        break;
      case 'f':
        c = '\f';
        break;
      default:
        break;
    }
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  std::string text;
  utf16ToUtf8(units, text);
  return text;
}

}  // namespace

void PropertiesReader::feed(std::string_view bytes) {
  for (const char c : bytes) consume(c);
}

void PropertiesReader::consume(char c) {
  if (skipLineFeed_) {
    skipLineFeed_ = false;
    if (c == '\n') return;
  }
  if (skipWhiteSpace_) {
    if (isBlank(c)) return;
    // Empty lines are skipped, but a continuation onto an empty line ends the logical line.
    if (!continuedLine_ && isLineEnd(c)) return;
    skipWhiteSpace_ = false;
    continuedLine_ = false;
  }
  if (lineStart_) {
    lineStart_ = false;
    if (c == '#' || c == '!') {
      commentLine_ = true;
      return;
    }
  }
  if (commentLine_) {
    // A comment never continues, whatever it ends with.
    if (isLineEnd(c)) {
      commentLine_ = false;
      lineStart_ = true;
      skipWhiteSpace_ = true;
    }
    return;
  }
  if (!isLineEnd(c)) {
    line_.push_back(c);
    precedingBackslash_ = c == '\\' && !precedingBackslash_;
    return;
  }
  if (precedingBackslash_) {
    // An odd number of backslashes: drop the last one and join the next line.
    line_.pop_back();
    precedingBackslash_ = false;
    skipWhiteSpace_ = true;
    continuedLine_ = true;
    skipLineFeed_ = c == '\r';
    return;
  }
  endLogicalLine();
}

void PropertiesReader::endLogicalLine() {
  if (!line_.empty()) store(line_);
  line_.clear();
  lineStart_ = true;
  skipWhiteSpace_ = true;
  continuedLine_ = false;
  precedingBackslash_ = false;
}

PropertiesReader::Table PropertiesReader::finish() {
  if (!commentLine_) {
    // A backslash at the very end continues onto nothing.
    if (precedingBackslash_) line_.pop_back();
    endLogicalLine();
  }
  Table table = std::move(table_);
  *this = PropertiesReader();
  return table;
}

void PropertiesReader::store(std::string_view line) {
  std::size_t keyEnd = 0;
  std::size_t valueStart = line.size();
  bool hasSeparator = false;
  bool escaped = false;
  for (; keyEnd < line.size(); ++keyEnd) {
    const char c = line[keyEnd];
    if (!escaped && (c == '=' || c == ':')) {
      valueStart = keyEnd + 1;
      hasSeparator = true;
      break;
    }
    if (!escaped && isBlank(c)) {
      valueStart = keyEnd + 1;
      break;
    }
    escaped = c == '\\' && !escaped;
  }
  // Blanks, then one separator if the key did not end at one, then blanks again.
  for (; valueStart < line.size(); ++valueStart) {
    const char c = line[valueStart];
    if (isBlank(c)) continue;
    if (!hasSeparator && (c == '=' || c == ':')) {
      hasSeparator = true;
      continue;
    }
    break;
  }
  table_.insert_or_assign(unescape(line.substr(0, keyEnd)), unescape(line.substr(valueStart)));
}

PropertiesReader::Table PropertiesReader::parse(std::string_view bytes) {
  PropertiesReader reader;
  reader.feed(bytes);
  return reader.finish();
}

PropertiesReader::Table PropertiesReader::read(InputStream& stream) {
  PropertiesReader reader;
  std::array<char, 8192> buffer{};
  for (;;) {
    const std::size_t n = stream.read(buffer);
    if (n == 0) break;
    reader.feed(std::string_view(buffer.data(), n));
  }
  return reader.finish();
}

}  // namespace console
