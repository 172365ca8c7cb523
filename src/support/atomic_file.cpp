// Atomic publication of files through exclusively created temporary files and rename.
#include "support/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "support/files.hpp"

namespace tovik::files {

namespace {

// A taken temporary name is retried with a fresh random part this many times.
constexpr int kNameAttempts = 100;

// Writes all of `bytes`, resuming after short writes and interruptions.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string temporary_name() {
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // One generator per thread: parsing threads store entries concurrently.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string name = ".tmp";
  for (int i = 0; i < 6; ++i) name += kAlphabet[pick(generator)];
  return name;
}

std::optional<std::string> write_atomically(const std::string& directory, const std::string& name,
                                            std::initializer_list<std::string_view> pieces) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = directory + "/" + temporary_name();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt + 1 >= kNameAttempts)) return system_error(errno);
  }
  bool written = true;
  int error = 0;
  for (std::string_view piece : pieces) {
    if (!write_all(fd, piece)) {
      written = false;
      error = errno;
      break;
    }
  }
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return system_error(error);
  }
  if (::rename(temporary.c_str(), (directory + "/" + name).c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    return system_error(error);
  }
  return std::nullopt;
}

std::optional<std::string> write_new_file(const std::string& path, std::string_view content) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return system_error(errno);
  bool written = write_all(fd, content);
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return std::nullopt;
  ::unlink(path.c_str());
  return system_error(error);
}

}  // namespace tovik::files
