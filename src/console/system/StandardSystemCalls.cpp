/*
 * Forwards each call unchanged to the C library function of the same purpose, without retries,
 * checks or exceptions. Results and errno therefore reach the callers untouched, and it is they
 * who handle EINTR, short writes and failures. The leading "::" or "std::" matters: without it a
 * name such as read would find the member itself.
 */
#include "console/system/StandardSystemCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>

namespace console {

int StandardSystemCalls::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

ssize_t StandardSystemCalls::read(int fd, void* buffer, std::size_t size) {
  return ::read(fd, buffer, size);
}

ssize_t StandardSystemCalls::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

ssize_t StandardSystemCalls::writev(int fd, const iovec* parts, int count) {
  // May write fewer bytes than the parts hold; CommandRunner keeps an offset to resume from there.
  return ::writev(fd, parts, count);
}

int StandardSystemCalls::fsync(int fd) { return ::fsync(fd); }

int StandardSystemCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int StandardSystemCalls::fchown(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}

ssize_t StandardSystemCalls::listxattr(const char* path, char* names, std::size_t size) {
  // A size of 0 stores nothing and returns the space the names need, as in the other attribute
  // reads.
  return ::listxattr(path, names, size);
}

ssize_t StandardSystemCalls::getxattr(const char* path, const char* name, void* value,
                                      std::size_t size) {
  return ::getxattr(path, name, value, size);
}

ssize_t StandardSystemCalls::flistxattr(int fd, char* names, std::size_t size) {
  return ::flistxattr(fd, names, size);
}

int StandardSystemCalls::fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                                   int flags) {
  return ::fsetxattr(fd, name, value, size, flags);
}

int StandardSystemCalls::fremovexattr(int fd, const char* name) { return ::fremovexattr(fd, name); }

// Replaces an existing target in one step, but only within one file system; across two it fails
// with EXDEV.
int StandardSystemCalls::rename(const char* from, const char* to) { return std::rename(from, to); }

int StandardSystemCalls::unlink(const char* path) { return ::unlink(path); }

int StandardSystemCalls::pipe2(int fds[2], int flags) { return ::pipe2(fds, flags); }

int StandardSystemCalls::posixSpawnp(pid_t* pid, const char* file,
                                     const posix_spawn_file_actions_t* actions,
                                     const posix_spawnattr_t* attributes, char* const argv[],
                                     char* const envp[]) {
  // Unlike the other calls here, this one returns the error number itself, 0 for success, so
  // callers must not look at errno.
  return ::posix_spawnp(pid, file, actions, attributes, argv, envp);
}

int StandardSystemCalls::poll(pollfd* fds, nfds_t count, int timeout) {
  return ::poll(fds, count, timeout);
}

}  // namespace console
