// Writing fixes to files. Every file is replaced through a temporary file created
// exclusively in its own directory and renamed over it; all calls after the first metadata check
// are made relative to one open descriptor of that directory, so the re-read, the rename and the
// clean-up all act on the same directory, and the final component is never followed as a link.
#include "commands/fix_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rules/fixes.hpp"
#include "support/file_descriptor.hpp"
#include "support/files.hpp"

namespace tovik::commands {

namespace {

using files::FileDescriptor;
using files::replacement_name;

constexpr std::string_view kNotWritable = "Cannot apply fixes to a symlink, non-file, or read-only file.";
constexpr std::string_view kMissingParent = "Missing parent directory.";
constexpr std::string_view kSourceChanged =
    "Source changed before the fix could be written; rerun the check.";
// Name collisions with an existing entry are retried with a fresh random part this many times.
constexpr int kTemporaryNameAttempts = 64;

std::string system_error_now() {
  return files::system_error(errno);
}

// Writes all of `text`, through short writes and interruptions; the errno value on failure, or 0.
int write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Reads the whole file behind `fd`; the errno value on failure.
std::variant<std::string, int> read_all(int fd) {
  std::string out;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return out;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// The temporary file of one input: removed on destruction unless it was renamed onto its target.
class TemporaryFile {
 public:
  TemporaryFile(int dir_fd, std::string name, int fd) : dir_fd_(dir_fd), name_(std::move(name)), fd_(fd) {}
  ~TemporaryFile() {
    fd_.reset();
    if (!renamed_) ::unlinkat(dir_fd_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_.get(); }
  FileDescriptor& descriptor() { return fd_; }
  const std::string& name() const { return name_; }
  void mark_renamed() { renamed_ = true; }

 private:
  int dir_fd_;
  std::string name_;
  FileDescriptor fd_;
  bool renamed_ = false;
};

// Steps 3 to 11 for one input whose new text is known; the reason when the file was not written.
std::optional<std::string> write_file(const std::string& path, const std::string& source,
                                      const std::string& new_text,
                                      const std::function<void(const std::string&)>& before_reread) {
  // Step 3: metadata of the path itself, never of a link's target.
  struct stat target {};
  if (::lstat(path.c_str(), &target) != 0) return system_error_now();

  // Step 4: a regular file with at least one write permission bit.
  if (!S_ISREG(target.st_mode) || (target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return std::string(kNotWritable);
  }

  // Step 5: the parent directory.
  std::filesystem::path fs_path(path);
  std::filesystem::path parent = fs_path.parent_path();
  std::string name = fs_path.filename().string();
  if (parent.empty() || name.empty()) return std::string(kMissingParent);

  // The directory is opened once; the temporary file, the re-read and the rename all refer to it.
  FileDescriptor dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return system_error_now();

  // Step 6: a new temporary file, created exclusively, readable by its creator only until step 7.
  std::optional<TemporaryFile> temporary;
  for (int attempt = 0; !temporary; ++attempt) {
    std::string temporary_file = replacement_name();
    int fd = ::openat(dir.get(), temporary_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      S_IRUSR | S_IWUSR);
    if (fd >= 0) {
      temporary.emplace(dir.get(), std::move(temporary_file), fd);
    } else if (errno != EEXIST || attempt + 1 >= kTemporaryNameAttempts) {
      return system_error_now();
    }
  }
  // From here on, every early return removes the temporary file (step 11).

  // The owner and group of the file being fixed: a fix never hands a file to whoever ran it (root
  // fixing a user's file, or a user fixing a group-writable file of another). When the ownership
  // cannot be kept, the file is not fixed.
  if (target.st_uid != ::geteuid() || target.st_gid != ::getegid()) {
    while (::fchown(temporary->fd(), target.st_uid, target.st_gid) != 0) {
      if (errno != EINTR) return system_error_now();
    }
  }

  // Step 7: the permission bits of the file being fixed (not the set-user-ID, set-group-ID and
  // sticky bits).
  const mode_t permissions = target.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
  while (::fchmod(temporary->fd(), permissions) != 0) {
    if (errno != EINTR) return system_error_now();
  }

  // Step 8: the whole new text, flushed to the device so a crash after the rename cannot leave an
  // empty or partial file in place of the old one.
  if (int err = write_all(temporary->fd(), new_text); err != 0) return files::system_error(err);
  while (::fsync(temporary->fd()) != 0) {
    if (errno != EINTR) return system_error_now();
  }
  if (int err = temporary->descriptor().close(); err != 0) return files::system_error(err);

  // Step 9: the file being fixed, read again in full through the same directory, without
  // following a link (a link put in its place fails to open) and without blocking on a FIFO.
  if (before_reread) before_reread(path);
  {
    FileDescriptor current(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!current.valid()) return system_error_now();
    struct stat now {};
    if (::fstat(current.get(), &now) != 0) return system_error_now();
    if (!S_ISREG(now.st_mode)) return std::string(kSourceChanged);
    auto bytes = read_all(current.get());
    if (auto* err = std::get_if<int>(&bytes)) return files::system_error(*err);
    if (std::get<std::string>(bytes) != source) return std::string(kSourceChanged);
  }

  // Step 10: the atomic replacement. rename(2) replaces the directory entry itself, never a link's
  // target.
  if (::renameat(dir.get(), temporary->name().c_str(), dir.get(), name.c_str()) != 0)
    return system_error_now();
  temporary->mark_renamed();
  // Make the new directory entry durable; the file is already replaced, so a failure here changes
  // nothing the caller could act on.
  ::fsync(dir.get());
  return std::nullopt;
}

}  // namespace

FixWriteResult apply_fixes(const CheckReport& report,
                           const std::function<void(const std::string&)>& before_reread) {
  FixWriteResult result;
  for (const auto& input : report.inputs) {
    // Step 1: this input's diagnostics, in report order.
    std::vector<diagnostics::Diagnostic> own;
    for (const auto& diagnostic : report.diagnostics) {
      if (diagnostic.filename == input.display_path) own.push_back(diagnostic);
    }
    if (own.empty()) continue;

    // Step 2: the new text, a refusal, or nothing to change.
    auto new_text = rules::apply_safe_fixes(input.source, own);
    if (!new_text) {
      result.reasons.push_back({input.display_path, new_text.error()});
      continue;
    }
    if (!new_text->has_value()) continue;

    if (auto reason = write_file(input.file_path, input.source, **new_text, before_reread)) {
      result.reasons.push_back({input.display_path, std::move(*reason)});
    } else {
      ++result.written;
    }
  }
  return result;
}

std::optional<std::string> replace_file_text(const std::string& path, const std::string& source,
                                             const std::string& new_text,
                                             const std::function<void(const std::string&)>& before_reread) {
  return write_file(path, source, new_text, before_reread);
}

}  // namespace tovik::commands
