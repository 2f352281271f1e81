/*
 * Passes system calls through to StandardSystemCalls, except for chosen occurrences that fail with
 * a chosen errno. Each wrapper first asks fails(), which counts the call under its name and looks
 * for a matching entry in failures_. On a match the real call is not made, so it has no side
 * effect. The counts last as long as the object, so occurrences are numbered across everything
 * that uses it.
 */
#include "fakes/FailingSystemCalls.h"

#include <cerrno>

namespace console::test {

// Occurrences count from 1 for each name: with an entry for "write", occurrence 2 and ENOSPC, the
// first write goes through, the second fails with ENOSPC and the third goes through again.
bool FailingSystemCalls::fails(const std::string& call) {
  // Counted before the search, so failed calls count too and a retry gets the next number.
  const int occurrence = ++counts_[call];
  for (const Failure& failure : failures_) {
    if (failure.call == call && failure.occurrence == occurrence) {
      errno = failure.errorNumber;
      return true;
    }
  }
  return false;
}

// Uses find() because operator[] would insert an entry and cannot be used in a const method.
int FailingSystemCalls::count(const std::string& call) const {
  const auto found = counts_.find(call);
  return found == counts_.end() ? 0 : found->second;
}

int FailingSystemCalls::open(const char* path, int flags, mode_t mode) {
  return fails("open") ? -1 : StandardSystemCalls::open(path, flags, mode);
}

ssize_t FailingSystemCalls::read(int fd, void* buffer, std::size_t size) {
  return fails("read") ? -1 : StandardSystemCalls::read(fd, buffer, size);
}

// Counted apart from writev, so an entry for one does not affect the other.
ssize_t FailingSystemCalls::write(int fd, const void* data, std::size_t size) {
  return fails("write") ? -1 : StandardSystemCalls::write(fd, data, size);
}

ssize_t FailingSystemCalls::writev(int fd, const iovec* parts, int count) {
  return fails("writev") ? -1 : StandardSystemCalls::writev(fd, parts, count);
}

int FailingSystemCalls::fsync(int fd) {
  return fails("fsync") ? -1 : StandardSystemCalls::fsync(fd);
}

int FailingSystemCalls::fchmod(int fd, mode_t mode) {
  return fails("fchmod") ? -1 : StandardSystemCalls::fchmod(fd, mode);
}

int FailingSystemCalls::fchown(int fd, uid_t owner, gid_t group) {
  return fails("fchown") ? -1 : StandardSystemCalls::fchown(fd, owner, group);
}

ssize_t FailingSystemCalls::listxattr(const char* path, char* names, std::size_t size) {
  return fails("listxattr") ? -1 : StandardSystemCalls::listxattr(path, names, size);
}

ssize_t FailingSystemCalls::getxattr(const char* path, const char* name, void* value,
                                     std::size_t size) {
  return fails("getxattr") ? -1 : StandardSystemCalls::getxattr(path, name, value, size);
}

ssize_t FailingSystemCalls::flistxattr(int fd, char* names, std::size_t size) {
  return fails("flistxattr") ? -1 : StandardSystemCalls::flistxattr(fd, names, size);
}

int FailingSystemCalls::fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                                  int flags) {
  return fails("fsetxattr") ? -1 : StandardSystemCalls::fsetxattr(fd, name, value, size, flags);
}

int FailingSystemCalls::fremovexattr(int fd, const char* name) {
  return fails("fremovexattr") ? -1 : StandardSystemCalls::fremovexattr(fd, name);
}

int FailingSystemCalls::rename(const char* from, const char* to) {
  return fails("rename") ? -1 : StandardSystemCalls::rename(from, to);
}

int FailingSystemCalls::unlink(const char* path) {
  return fails("unlink") ? -1 : StandardSystemCalls::unlink(path);
}

// On a scripted failure fds is left untouched, so the caller has no descriptors to close.
int FailingSystemCalls::pipe2(int fds[2], int flags) {
  return fails("pipe2") ? -1 : StandardSystemCalls::pipe2(fds, flags);
}

int FailingSystemCalls::posixSpawnp(pid_t* pid, const char* file,
                                    const posix_spawn_file_actions_t* actions,
                                    const posix_spawnattr_t* attributes, char* const argv[],
                                    char* const envp[]) {
  // posix_spawnp reports failure through its return value, not as -1, so the number fails() has
  // just put in errno is returned. It must be nonzero, since 0 would mean success while pid was
  // never set.
  if (fails("posix_spawnp")) return errno;
  return StandardSystemCalls::posixSpawnp(pid, file, actions, attributes, argv, envp);
}

int FailingSystemCalls::poll(pollfd* fds, nfds_t count, int timeout) {
  return fails("poll") ? -1 : StandardSystemCalls::poll(fds, count, timeout);
}

}  // namespace console::test
