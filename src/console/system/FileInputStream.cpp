#include "console/system/FileInputStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "console/text/Errors.h"

namespace console {

std::unique_ptr<FileInputStream> FileInputStream::open(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.isOpen()) throwErrno();
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) throwErrno();
  // Linux opens a directory for reading; only the first read would fail.
  if (S_ISDIR(status.st_mode)) throw std::system_error(EISDIR, std::generic_category());
  return std::unique_ptr<FileInputStream>(new FileInputStream(std::move(fd)));
}

std::size_t FileInputStream::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t count = ::read(fd_.get(), buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) throwErrno();
  }
}

std::string FileInputStream::readAll() {
  std::string content;
  char chunk[65536];
  for (std::size_t count; (count = read(chunk)) > 0;) content.append(chunk, count);
  return content;
}

}  // namespace console
