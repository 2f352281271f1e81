#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "console/system/FileDescriptor.h"
#include "console/system/SystemCalls.h"

namespace console {

// Replaces a file's content so that a failed write never leaves it truncated or half written.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(SystemCalls& calls) : calls_(calls) {}

  // Makes the file at `path` hold exactly `bytes`. A symbolic link is followed, as open(2)
  // would: its target is written (created when missing) and the link stays. When nothing
  // exists at `path`, the missing directories above it are created first (default
  // permissions, the umask applies). The bytes go to a temporary file in the same folder that
  // takes over the old file's owner and group, extended attributes (SELinux label, ACLs,
  // user attributes; one the file system does not support is skipped) and permission bits; it
  // is synced and renamed over the file, and the folder is synced too.
  // Where the replacement cannot be made, take over the owner or an attribute, or be renamed
  // into place for a reason that a plain write survives (EACCES, EPERM, EROFS, EBUSY, EXDEV,
  // EINVAL: a folder that refuses new files, a sticky folder, a file that is a mount point),
  // and where the file is a device or a pipe, it is truncated and written in place instead.
  // An existing file that may not be written is refused (EACCES) even where the folder would
  // take a new one.
  // Throws std::system_error whose text names the failed call and its file. A failure before
  // the rename removes the temporary file and leaves the old file whole; a failure of the
  // write in place leaves it truncated or partly written, as a plain write would.
  void write(const std::string& path, std::string_view bytes);

  // For a signal handler that is about to end the process: removes the temporary file of a
  // replacement in progress, if there is one. Async-signal-safe.
  static void removeTemporaryAfterSignal() noexcept;

 private:
  void replace(const std::string& target, const struct stat* existing, std::string_view bytes);
  void copyAttributes(const std::string& source, const FileDescriptor& fd,
                      const std::string& temporaryPath);
  void writeInPlace(const std::string& path, std::string_view bytes);
  void writeBytes(const FileDescriptor& fd, std::string_view bytes, const std::string& path);
  void syncFolder(const std::filesystem::path& folder);

  SystemCalls& calls_;
};

}  // namespace console
