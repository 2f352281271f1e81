#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/system/StandardSystemCalls.h"

namespace console::test {

// The C library's calls, but for the chosen ones: the n-th call of a name ("open", "fsync",
// "posix_spawnp", ...) fails with the given error number and never reaches the C library.
class FailingSystemCalls : public StandardSystemCalls {
 public:
  struct Failure {
    std::string call;
    int occurrence = 1;  // counted from 1, per name
    int errorNumber = 0;
  };

  explicit FailingSystemCalls(std::vector<Failure> failures) : failures_(std::move(failures)) {}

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
  int posixSpawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                  const posix_spawnattr_t* attributes, char* const argv[],
                  char* const envp[]) override;
  int poll(pollfd* fds, nfds_t count, int timeout) override;

  // How often `call` was made, failed calls included.
  [[nodiscard]] int count(const std::string& call) const;

 private:
  // Counts the call; true, with errno set, when it is to fail.
  bool fails(const std::string& call);

  std::vector<Failure> failures_;
  std::map<std::string, int> counts_;
};

}  // namespace console::test
