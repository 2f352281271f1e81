#pragma once

#include <string>

namespace console::test {

// The whole content of the file at `path`, byte for byte. Throws std::system_error when it
// cannot be opened or read.
std::string readFile(const std::string& path);
// Replaces the file at `path` with `content`, creating missing folders on the way. Throws
// std::system_error when it cannot be written.
void writeFile(const std::string& path, const std::string& content);

}  // namespace console::test
