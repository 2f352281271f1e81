#include "console/text/WriteAll.h"

#include <unistd.h>

namespace console {

int writeAll(int descriptor, std::string_view bytes) noexcept {
  return writeAllWith(
      [descriptor](const char* data, std::size_t size) { return ::write(descriptor, data, size); },
      bytes);
}

}  // namespace console
