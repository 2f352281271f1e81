#pragma once

#include <cstddef>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace console {

// One Unix-domain stream connection to the control service, shared by the caller's thread
// and the timer thread. Only the timer calls endByTimer(); everything else is the caller's.
// Failures are thrown as ControlFailure.
class ControlSocket {
 public:
  // Opens an unconnected socket.
  ControlSocket();
  // Closes the descriptor unless close() already did; a failure then is ignored.
  ~ControlSocket();

  ControlSocket(const ControlSocket&) = delete;
  ControlSocket& operator=(const ControlSocket&) = delete;

  // Connects to the socket at `path`, blocking with no time limit of its own. On failure
  // throws ControlFailure::connectFailed with the error number.
  void connect(const std::string& path);

  // Writes all of `bytes`; a peer that has gone fails the write and never raises SIGPIPE.
  // Throws the timeout when endByTimer() ended the write while it waited, a failure without
  // description when it would start after that, otherwise the system's failure.
  void writeAll(std::string_view bytes);

  // Reads what has arrived, at most buffer.size() bytes; returns 0 at the end of the stream.
  // Throws as writeAll() does.
  std::size_t readSome(std::span<char> buffer);

  // For the timer: marks the socket as ended by the timer and shuts it down in both
  // directions, which ends a read or write waiting in the caller's thread at once. Closing is
  // left to the caller, so that the descriptor number cannot be reused while it still waits.
  // Does nothing after close(); a failed shutdown is ignored.
  void endByTimer() noexcept;

  // Closes the descriptor, once; later calls do nothing. Returns 0, or the error number of a
  // failed close. A socket the timer ended counts as closed already, so its close never fails.
  int close() noexcept;

 private:
  // Throws when the timer has ended the socket or it is closed: no read or write may start.
  void checkUsable();
  // Throws the timeout when the timer ended the socket while the call waited.
  void checkNotEndedByTimer();

  const int fd_;
  std::mutex mutex_;
  bool endedByTimer_ = false;
  bool closed_ = false;
};

}  // namespace console
