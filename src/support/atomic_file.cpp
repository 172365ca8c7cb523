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
      // errno is left as the failed write set it, for callers to read.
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
  // sizeof includes the terminating NUL, so minus 2 gives indices 0 to 61 over the 62 characters.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string name = ".tmp";
  for (int i = 0; i < 6; ++i) name += kAlphabet[pick(generator)];
  return name;
}

namespace {

// A fresh temporary file in `directory`, created exclusively: its descriptor and path, or the error.
struct Temporary {
  int fd = -1;
  std::string path;
  int error = 0;
};

Temporary open_temporary(const std::string& directory) {
  Temporary temporary;
  for (int attempt = 0; temporary.fd < 0; ++attempt) {
    temporary.path = directory + "/" + temporary_name();
    // O_EXCL makes a taken name fail with EEXIST instead of reusing the file; O_NOFOLLOW refuses a
    // symlink at that name.
    temporary.fd = ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only EEXIST tries a new name, for at most kNameAttempts (100) names; any other error, or the
    // last collision, returns with fd -1 and the errno.
    if (temporary.fd < 0 && (errno != EEXIST || attempt + 1 >= kNameAttempts)) {
      temporary.error = errno;
      return temporary;
    }
  }
  return temporary;
}

// Closes the temporary file and renames it onto `directory`/`name` when `written`; otherwise, or
// when that fails, removes it. `error` is the errno of the failed write.
std::optional<std::string> publish(Temporary& temporary, bool written, int error, const std::string& directory,
                                   const std::string& name) {
  // A failed close counts only when the writes succeeded; otherwise the earlier write error is
  // kept.
  if (::close(temporary.fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary.path.c_str());
    return system_error(error);
  }
  // The temporary file sits in the target's directory, so rename swaps it onto the target in one
  // step.
  if (::rename(temporary.path.c_str(), (directory + "/" + name).c_str()) != 0) {
    // errno is saved first because unlink could overwrite it.
    error = errno;
    ::unlink(temporary.path.c_str());
    return system_error(error);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> write_atomically(const std::string& directory, const std::string& name,
                                            std::initializer_list<std::string_view> pieces) {
  Temporary temporary = open_temporary(directory);
  if (temporary.fd < 0) return system_error(temporary.error);
  bool written = true;
  int error = 0;
  for (std::string_view piece : pieces) {
    if (!write_all(temporary.fd, piece)) {
      written = false;
      error = errno;
      break;
    }
  }
  return publish(temporary, written, error, directory, name);
}

std::optional<std::string> write_atomically_in_pieces(
    const std::string& directory, const std::string& name, std::size_t header_size,
    const std::function<std::optional<std::string>(const Append& append)>& fill) {
  Temporary temporary = open_temporary(directory);
  if (temporary.fd < 0) return system_error(temporary.error);
  int error = 0;
  bool written = true;
  // The file position moves past the header room, so appended bytes land after it; the header goes
  // in later at offset 0.
  if (header_size > 0 && ::lseek(temporary.fd, static_cast<off_t>(header_size), SEEK_SET) < 0) {
    written = false;
    error = errno;
  }
  std::optional<std::string> header;
  if (written) {
    header = fill([&](std::string_view bytes) {
      // After one failed write, later appends return false without writing.
      if (!written) return false;
      if (!write_all(temporary.fd, bytes)) {
        written = false;
        error = errno;
      }
      return written;
    });
  }
  // If `fill` returns nothing, the file is dropped with ECANCELED; a header of the wrong size,
  // such as 12 bytes for a header_size of 16, gives EINVAL.
  if (written && !header) {
    written = false;
    error = ECANCELED;
  } else if (written && header->size() != header_size) {
    written = false;
    error = EINVAL;
  }
  // With header_size 0 the room is empty and only an empty header passes the size check, so
  // nothing is written here.
  if (written && header_size > 0) {
    std::string_view rest = *header;
    off_t at = 0;
    while (!rest.empty()) {
      // pwrite writes at an explicit offset regardless of the file position; short writes move
      // `at` forward.
      ssize_t n = ::pwrite(temporary.fd, rest.data(), rest.size(), at);
      if (n < 0) {
        if (errno == EINTR) continue;
        written = false;
        error = errno;
        break;
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
      at += n;
    }
  }
  return publish(temporary, written, error, directory, name);
}

std::optional<std::string> write_new_file(const std::string& path, std::string_view content) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return system_error(errno);
  bool written = write_all(fd, content);
  // errno is read right after the writes and matters only when `written` is false.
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
