#include "console/system/AtomicFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <vector>

#include "console/text/Errors.h"
#include "console/text/WriteAll.h"

namespace console {

namespace {

namespace fs = std::filesystem;

// The kernel's own limit on the symbolic links in one path.
constexpr int kMaxLinks = 40;

// The temporary file of the replacement in progress, for the signal handler; the name is valid
// only while the flag is set. One replacement at a time: the console saves from one thread.
char pendingName[PATH_MAX];
std::atomic<bool> pending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

// Announced before the file is opened, so that no moment exists in which it is there but
// unknown to the handler; a handler that runs before the open removes nothing of ours.
void announceTemporary(const std::string& path) noexcept {
  pending.store(false);
  if (path.size() >= sizeof pendingName) return;  // open(2) refuses so long a name anyway
  std::memcpy(pendingName, path.c_str(), path.size() + 1);
  pending.store(true);
}

// Thrown inside the replacement when a step fails for a reason that concerns replacing the
// file rather than writing it; the file is then written in place.
struct ReplacementRefused {};

bool inPlaceMaySucceed(int errorNumber) {
  switch (errorNumber) {
    case EACCES:  // a folder that refuses new files; a label the process may not give
    case EPERM:   // a sticky folder; an owner the process may not give
    case EROFS:
    case EBUSY:   // the file is a mount point
    case EXDEV:   // the file lies on another file system than its folder
    case EINVAL:  // an owner that this user namespace cannot map
      return true;
    default:
      return false;
  }
}

[[noreturn]] void failReplacement(std::string_view call, std::string_view subject) {
  if (inPlaceMaySucceed(errno)) throw ReplacementRefused{};
  throwErrno(call, subject);
}

bool unsupported(int errorNumber) { return errorNumber == ENOTSUP || errorNumber == EOPNOTSUPP; }

// Follows `path` through its symbolic links, as open(2) would, to the file to be written, which
// may be missing (a dangling link).
std::string followLinks(const std::string& path) {
  std::string current = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    std::error_code error;
    const fs::path target = fs::read_symlink(current, error);
    if (error) throw systemError(error.value(), "readlink", current);
    current = (target.is_absolute() ? target : fs::path(current).parent_path() / target).string();
  }
  throw systemError(ELOOP, "open", path);
}

fs::path folderOf(const std::string& path) {
  fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Fills `buffer` with what `fill` (a listxattr or getxattr call: buffer and size, or nothing
// and 0 to ask the size) returns, growing it when the answer grew meanwhile. Returns false
// with errno set on failure.
template <typename Fill>
bool fillGrowing(Fill&& fill, std::vector<char>& buffer) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = fill(nullptr, 0);
    if (size < 0) return false;
    buffer.resize(static_cast<std::size_t>(size));
    if (size == 0) return true;
    const ssize_t filled = fill(buffer.data(), buffer.size());
    if (filled >= 0) {
      buffer.resize(static_cast<std::size_t>(filled));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  errno = ERANGE;
  return false;
}

// The names of an attribute list, each ended by a NUL.
std::vector<std::string> namesOf(const std::vector<char>& list) {
  std::vector<std::string> names;
  for (auto at = list.begin(); at != list.end();) {
    const auto end = std::find(at, list.end(), '\0');
    if (end != at) names.emplace_back(at, end);
    at = end == list.end() ? end : end + 1;
  }
  return names;
}

// Removes the temporary file on every way out but a completed rename.
class TemporaryFile {
 public:
  explicit TemporaryFile(SystemCalls& calls) : calls_(calls) {}
  ~TemporaryFile() {
    if (made_ && !kept_) calls_.unlink(path_.c_str());
    pending.store(false);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // A name of our own beside the target, hidden so that nothing that lists the folder by
  // pattern takes it for a real file; O_EXCL never opens someone else's file.
  FileDescriptor create(const fs::path& folder, const std::string& targetName) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      // Appended piece by piece: GCC 12 warns falsely (restrict) on a chain of operator+.
      std::string name = ".";
      name += targetName;
      name += ".tmp-";
      name += std::to_string(::getpid());
      name += '-';
      name += std::to_string(counter++);
      path_ = (folder / name).string();
      announceTemporary(path_);
      // 0666 less the umask: the default permissions of a newly created file.
      FileDescriptor fd(calls_.open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (fd.isOpen()) {
        made_ = true;
        return fd;
      }
      if (errno != EEXIST) failReplacement("open", path_);
    }
    throw systemError(EEXIST, "open", path_);
  }

  [[nodiscard]] const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  SystemCalls& calls_;
  std::string path_;
  bool made_ = false;
  bool kept_ = false;
};

}  // namespace

void AtomicFileWriter::removeTemporaryAfterSignal() noexcept {
  if (pending.load()) ::unlink(pendingName);
}

void AtomicFileWriter::write(const std::string& path, std::string_view bytes) {
  const std::string target = followLinks(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists) {
    if (errno != ENOENT) throwErrno("stat", target);
    const fs::path parent = fs::path(path).parent_path();
    std::error_code error;
    if (!parent.empty()) fs::create_directories(parent, error);
    if (error) throw systemError(error.value(), "mkdir", parent.string());
  } else if (S_ISDIR(existing.st_mode)) {
    throw systemError(EISDIR, "open", target);
  } else if (!S_ISREG(existing.st_mode)) {
    writeInPlace(target, bytes);  // a device or a pipe cannot be replaced by a rename
    return;
  } else if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    // A rename needs only the folder's permission; a file that may not be written in place
    // must not be replaced either.
    throwErrno("faccessat", target);
  }
  try {
    replace(target, exists ? &existing : nullptr, bytes);
  } catch (const ReplacementRefused&) {
    writeInPlace(target, bytes);
  }
}

void AtomicFileWriter::replace(const std::string& target, const struct stat* existing,
                               std::string_view bytes) {
  const fs::path folder = folderOf(target);
  TemporaryFile temporary(calls_);
  FileDescriptor fd = temporary.create(folder, fs::path(target).filename().string());
  const std::string& temporaryPath = temporary.path();
  if (existing != nullptr) {
    // Owner first: a change of owner clears the set-user-ID and set-group-ID bits and file
    // capabilities. Asked even where nothing changes: only then is a failure to keep them seen.
    if (calls_.fchown(fd.get(), existing->st_uid, existing->st_gid) != 0) {
      failReplacement("fchown", temporaryPath);
    }
    copyAttributes(target, fd, temporaryPath);
    if (calls_.fchmod(fd.get(), existing->st_mode & 07777) != 0) {
      throwErrno("fchmod", temporaryPath);
    }
  }
  writeBytes(fd, bytes, temporaryPath);
  if (calls_.fsync(fd.get()) != 0) throwErrno("fsync", temporaryPath);
  fd.closeChecked(temporaryPath);
  if (calls_.rename(temporaryPath.c_str(), target.c_str()) != 0) {
    failReplacement("rename", temporaryPath + " to " + target);
  }
  temporary.keep();
  syncFolder(folder);
}

void AtomicFileWriter::copyAttributes(const std::string& source, const FileDescriptor& fd,
                                      const std::string& temporaryPath) {
  std::vector<char> list;
  if (!fillGrowing([&](char* names,
                       std::size_t size) { return calls_.listxattr(source.c_str(), names, size); },
                   list)) {
    if (unsupported(errno)) return;  // the folder's file system has none, nor has the new file
    throwErrno("listxattr", source);
  }
  const std::vector<std::string> names = namesOf(list);
  std::vector<char> value;
  for (const std::string& name : names) {
    if (!fillGrowing(
            [&](char* data, std::size_t size) {
              return calls_.getxattr(source.c_str(), name.c_str(), data, size);
            },
            value)) {
      if (errno == ENODATA) continue;  // removed meanwhile
      throwErrno("getxattr", source);
    }
    if (calls_.fsetxattr(fd.get(), name.c_str(), value.data(), value.size(), 0) != 0 &&
        !unsupported(errno)) {
      failReplacement("fsetxattr", temporaryPath);
    }
  }
  // A new file may get attributes of its own (a default ACL of the folder): only the old
  // file's stay.
  if (!fillGrowing(
          [&](char* own, std::size_t size) { return calls_.flistxattr(fd.get(), own, size); },
          list)) {
    if (unsupported(errno)) return;
    throwErrno("flistxattr", temporaryPath);
  }
  for (const std::string& name : namesOf(list)) {
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (calls_.fremovexattr(fd.get(), name.c_str()) != 0 && errno != ENODATA &&
        !unsupported(errno)) {
      failReplacement("fremovexattr", temporaryPath);
    }
  }
}

void AtomicFileWriter::writeInPlace(const std::string& path, std::string_view bytes) {
  FileDescriptor fd(calls_.open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.isOpen()) throwErrno("open", path);
  writeBytes(fd, bytes, path);
  fd.closeChecked(path);
}

void AtomicFileWriter::writeBytes(const FileDescriptor& fd, std::string_view bytes,
                                  const std::string& path) {
  const int error = writeAllWith(
      [&](const char* data, std::size_t size) { return calls_.write(fd.get(), data, size); },
      bytes);
  if (error != 0) throw systemError(error, "write", path);
}

void AtomicFileWriter::syncFolder(const fs::path& folder) {
  FileDescriptor fd(calls_.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!fd.isOpen()) throwErrno("open", folder.string());
  if (calls_.fsync(fd.get()) != 0) throwErrno("fsync", folder.string());
  fd.closeChecked(folder.string());
}

}  // namespace console
