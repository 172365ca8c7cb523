// Marker files and pruning of the cache directory, all through plain system calls whose errors
// end the step silently.
#include "cache/directory.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "support/atomic_file.hpp"
#include "support/utf8.hpp"

namespace tovik::cache {

namespace {

namespace fs = std::filesystem;
using std::chrono::nanoseconds;

// Seconds and nanoseconds are added as nanoseconds and then cast to WallTime's own duration.
WallTime to_wall_time(const struct timespec& ts) {
  return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::seconds(ts.tv_sec) +
                                                                 nanoseconds(ts.tv_nsec)));
}

// The modification time of `path` (a symbolic link itself when `follow` is false), when readable.
std::optional<WallTime> modification_time(const std::string& path, bool follow) {
  struct stat st;
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return std::nullopt;
  return to_wall_time(st.st_mtim);
}

// Any existing entry, of whatever type, leaves the path alone; errors from the write are ignored.
void write_when_missing(const std::string& path, std::string_view content) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return;
  (void)files::write_new_file(path, content);
}

// Creates or empties `.pruned` and stamps it with `now`; false when that failed.
bool stamp_pruned(const std::string& path, WallTime now) {
  // O_NOFOLLOW refuses a symbolic link at the path, O_TRUNC empties an existing file.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  auto since_epoch = std::chrono::duration_cast<nanoseconds>(now.time_since_epoch()).count();
  struct timespec times[2];
  times[0].tv_sec = since_epoch / 1'000'000'000;
  times[0].tv_nsec = since_epoch % 1'000'000'000;
  // Integer division truncates toward zero: -1.5 s gives -1 s and -500 000 000 ns, normalised here
  // to -2 s and 500 000 000 ns.
  if (times[0].tv_nsec < 0) {
    times[0].tv_nsec += 1'000'000'000;
    --times[0].tv_sec;
  }
  times[1] = times[0];
  bool stamped = ::futimens(fd, times) == 0;
  // close is checked even when futimens failed; either failure makes the result false.
  return ::close(fd) == 0 && stamped;
}

bool is_prune_candidate(std::string_view name) {
  // Only names ending in .cache or starting with .tmp are ever removed; the marker files match
  // neither.
  return (name.size() >= 6 && name.ends_with(".cache")) || name.starts_with(".tmp");
}

void prune(const std::string& directory, WallTime now) {
  std::error_code ec;
  fs::directory_iterator it(directory, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const std::string& path = it->path().native();
    // The name is made valid UTF-8 before the comparison.
    if (!is_prune_candidate(utf8::to_valid(it->path().filename().native()))) continue;
    auto modified = modification_time(path, false);
    // Entries whose time cannot be read or lies in the future are kept.
    if (!modified || *modified > now) continue;
    if (now - *modified > kEntryLifetime) ::unlink(path.c_str());
  }
}

}  // namespace

void initialise_directory(const std::string& directory, WallTime now) {
  const std::string prefix = directory + "/";
  write_when_missing(prefix + std::string(kGitignoreName), kGitignoreContent);
  write_when_missing(prefix + std::string(kCachedirTagName), kCachedirTagContent);

  const std::string pruned = prefix + std::string(kPrunedName);
  // Pruning runs at most once per kPruneInterval; a stamp in the future, as after a clock moved
  // back, does not skip it.
  if (auto last = modification_time(pruned, true)) {
    if (*last <= now && now - *last < kPruneInterval) return;
  }
  // The stamp is written before pruning, and when it can't be written no pruning happens.
  if (!stamp_pruned(pruned, now)) return;
  prune(directory, now);
}

}  // namespace tovik::cache
