// A file descriptor that closes itself, and the random names of temporary files written next to
// the files they replace.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>

namespace tovik::files {

// Closes the descriptor it owns.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; the errno value of a failed close(2), or 0 (EINTR counts as closed on Linux).
  int close() {
    if (fd_ < 0) return 0;
    int rc = ::close(fd_);
    fd_ = -1;
    return rc != 0 && errno != EINTR ? errno : 0;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// "." + 16 characters of [0-9A-Za-z] + ".tmp".
std::string replacement_name();

}  // namespace tovik::files
