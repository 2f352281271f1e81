#include "console/system/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "console/system/FileDescriptor.h"
#include "console/text/Errors.h"

namespace console {

namespace {

namespace fs = std::filesystem;

void writeAll(const FileDescriptor& fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throwErrno();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void writeInPlace(const std::string& path, std::string_view bytes) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.isOpen()) throwErrno();
  writeAll(fd, bytes);
  fd.closeChecked();
}

// Where a symbolic link points, so that the link survives the rename.
std::string resolveLink(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (!real) throwErrno();
  return real.get();
}

// A name of our own beside the target, hidden so that nothing that lists the folder by
// pattern takes it for a real file; O_EXCL never opens someone else's file.
FileDescriptor createTemporary(const fs::path& target, std::string& temporaryPath) {
  static std::atomic<unsigned> counter{0};
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + target.filename().string() + ".tmp-" +
                             std::to_string(::getpid()) + "-" + std::to_string(counter++);
    temporaryPath = (folder / name).string();
    // 0666 less the umask: the default permissions of a newly created file.
    FileDescriptor fd(::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.isOpen()) return fd;
    if (errno != EEXIST) throwErrno();
  }
  throw std::system_error(EEXIST, std::generic_category());
}

void syncFolder(const fs::path& target) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.isOpen() || ::fsync(fd.get()) != 0) throwErrno();
  fd.closeChecked();
}

// Removes the temporary file on every way out but success.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& path) : path_(path) {}
  ~TemporaryFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void keep() { kept_ = true; }

 private:
  const std::string& path_;
  bool kept_ = false;
};

}  // namespace

void AtomicFileWriter::write(const std::string& path, std::string_view bytes) {
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (!exists) {
    if (errno != ENOENT) throwErrno();
    const fs::path parent = fs::path(path).parent_path();
    std::error_code error;
    if (!parent.empty()) fs::create_directories(parent, error);
    if (error) throw std::system_error(error);
  } else if (S_ISDIR(existing.st_mode)) {
    throw std::system_error(EISDIR, std::generic_category());
  } else if (!S_ISREG(existing.st_mode)) {
    writeInPlace(path, bytes);  // a device or a pipe cannot be replaced by a rename
    return;
  }
  const fs::path target = exists ? resolveLink(path) : path;
  // A rename needs only the folder's permission; a file that may not be written in place must
  // not be replaced either.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) throwErrno();

  std::string temporaryPath;
  FileDescriptor fd;
  try {
    fd = createTemporary(target, temporaryPath);
  } catch (const std::system_error& error) {
    const int code = error.code().value();
    if (!exists || (code != EACCES && code != EPERM)) throw;
    writeInPlace(target.string(), bytes);
    return;
  }
  TemporaryFile temporary(temporaryPath);
  if (exists) {
    // Owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if (::geteuid() == 0 && ::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) {
      throwErrno();
    }
    if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) throwErrno();
  }
  writeAll(fd, bytes);
  if (::fsync(fd.get()) != 0) throwErrno();
  fd.closeChecked();
  if (::rename(temporaryPath.c_str(), target.c_str()) != 0) throwErrno();
  temporary.keep();
  syncFolder(target);
}

}  // namespace console
