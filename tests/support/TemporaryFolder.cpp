/*
 * Ties a uniquely named folder to an object's lifetime.
 */
#include "support/TemporaryFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace console::test {

TemporaryFolder::TemporaryFolder() {
  // A writable array, since mkdtemp fills in the X's in place.
  char pattern[] = "/tmp/console-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::system_error(errno, std::generic_category());
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // With an error_code, a failed removal does not throw from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace console::test
