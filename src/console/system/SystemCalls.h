#pragma once

#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>

namespace console {

// The operating-system calls through which files are replaced and commands run, so that a test
// can make any one of them fail. Each behaves as the C library function of the same name: -1
// (or, for posixSpawnp, an error number) on failure, with errno set.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t size) = 0;
  virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
  virtual ssize_t writev(int fd, const iovec* parts, int count) = 0;
  virtual int fsync(int fd) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  virtual ssize_t listxattr(const char* path, char* names, std::size_t size) = 0;
  virtual ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size) = 0;
  virtual ssize_t flistxattr(int fd, char* names, std::size_t size) = 0;
  virtual int fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                        int flags) = 0;
  virtual int fremovexattr(int fd, const char* name) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int pipe2(int fds[2], int flags) = 0;
  virtual int posixSpawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                          const posix_spawnattr_t* attributes, char* const argv[],
                          char* const envp[]) = 0;
  virtual int poll(pollfd* fds, nfds_t count, int timeout) = 0;
};

}  // namespace console
