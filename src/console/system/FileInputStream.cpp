#include "console/system/FileInputStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "console/text/Errors.h"

namespace console {

namespace {

// What a file that is no regular file is, for the administrator's report.
const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown kind";
}

}  // namespace

std::unique_ptr<FileInputStream> FileInputStream::open(const std::string& path) {
  // Without blocking: a FIFO would otherwise hold the open until a writer came. A regular
  // file ignores the flag.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.isOpen()) throwErrno("open", path);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) throwErrno("fstat", path);
  // Linux opens a directory for reading; only the first read would fail.
  if (S_ISDIR(status.st_mode)) throw systemError(EISDIR, "open", path);
  // A FIFO may never end and a device may never end either (/dev/zero).
  if (!S_ISREG(status.st_mode)) {
    throw std::runtime_error("open " + path + ": not a regular file but " + kindOf(status.st_mode));
  }
  return std::unique_ptr<FileInputStream>(new FileInputStream(std::move(fd), path));
}

std::size_t FileInputStream::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t count = ::read(fd_.get(), buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) throwErrno("read", path_);
  }
}

std::string FileInputStream::readAll() {
  std::string content;
  char chunk[65536];
  for (std::size_t count; (count = read(chunk)) > 0;) content.append(chunk, count);
  return content;
}

}  // namespace console
