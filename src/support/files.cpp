// Reading files and standard input with POSIX calls, so errors carry the system's text.
#include "support/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovik::files {

std::string system_error(int err) { return std::strerror(err); }

namespace {

// Regular files are read straight into a string of their size, so the text carries no spare room.
// A regular file read whole at the size it had when opened is that snapshot, with no further call to
// see its end; whatever else there is (a file that shrank or reports no size, a pipe) is read to its
// end and appended.
Result<std::string> read_all(int fd) {
  std::string out;
  struct stat st;
  bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  if (sized) out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{system_error(errno)};
    }
    done += static_cast<std::size_t>(n);
  }
  if (sized && done == out.size()) return out;
  out.resize(done);
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{system_error(errno)};
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  if (out.capacity() - out.size() > out.size() / 8) out.shrink_to_fit();
  return out;
}

}  // namespace

Result<std::string> read_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{system_error(errno)};
  auto result = read_all(fd);
  ::close(fd);
  return result;
}

Result<std::string> read_stdin() { return read_all(STDIN_FILENO); }

}  // namespace tovik::files
