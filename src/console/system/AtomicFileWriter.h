#pragma once

#include <string>
#include <string_view>

namespace console {

// Replaces a file's content so that a failed write never leaves it truncated or half written.
class AtomicFileWriter {
 public:
  // Makes the file at `path` hold exactly `bytes`. When nothing exists there, the missing
  // directories above it are created first (default permissions, the umask applies). The
  // bytes go to a temporary file in the same folder, which is synced and renamed over the
  // file; the folder is synced too. An existing file keeps its permission bits (and, when
  // running as root, its owner and group); a symbolic link stays and its target is replaced.
  // Where the folder refuses a new file (EACCES, EPERM) but the file itself is writable, or the
  // file is not a regular file, it is truncated and written in place instead. An existing file
  // that may not be written is refused (EACCES) even where the folder would take a new one.
  // Throws std::system_error; a failure before the rename removes the temporary file and
  // leaves the old file whole.
  static void write(const std::string& path, std::string_view bytes);
};

}  // namespace console
