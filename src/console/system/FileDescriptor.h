#pragma once

#include <string_view>

namespace console {

// Owns one open file descriptor and closes it when destroyed; moved, never copied.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool isOpen() const { return fd_ >= 0; }

  // Closes the descriptor now, if open, ignoring the result (nothing was written through it,
  // or the caller no longer cares).
  void reset() noexcept;

  // Closes the descriptor and throws std::system_error ("close `subject`: ...") when close(2)
  // reports a failure, which for a written file can be the first sign of a failed write.
  void closeChecked(std::string_view subject);

 private:
  int fd_ = -1;
};

}  // namespace console
