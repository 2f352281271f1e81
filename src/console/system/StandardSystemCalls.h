/*
 * Declares the implementation of SystemCalls used outside tests. It has no state of its own;
 * StandardApplianceService owns one and passes it by reference to AtomicFileWriter and
 * CommandRunner, which see only the base class. FileInputStream and FileDescriptor call the C
 * library directly, so replacing this object does not affect them.
 */
#pragma once

#include "console/system/SystemCalls.h"

namespace console {

// SystemCalls that go straight to the C library.
class StandardSystemCalls : public SystemCalls {
 public:
  int open(const char* path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buffer, std::size_t size) override;
  ssize_t write(int fd, const void* data, std::size_t size) override;
  ssize_t writev(int fd, const iovec* parts, int count) override;
  int fsync(int fd) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  ssize_t listxattr(const char* path, char* names, std::size_t size) override;
  ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size) override;
  ssize_t flistxattr(int fd, char* names, std::size_t size) override;
  int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) override;
  int fremovexattr(int fd, const char* name) override;
  int rename(const char* from, const char* to) override;
  int unlink(const char* path) override;
  int pipe2(int fds[2], int flags) override;
  // Returns an error number, not -1 with errno; a substitute that simulates a failed start must do
  // the same.
  int posixSpawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                  const posix_spawnattr_t* attributes, char* const argv[],
                  char* const envp[]) override;
  int poll(pollfd* fds, nfds_t count, int timeout) override;
};

}  // namespace console
