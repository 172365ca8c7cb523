// Directory upkeep: marker files written only when missing, and pruning decided by `.pruned` and
// by the modification times of entries, at the exact one-day and seven-day boundaries.
#include "cache/directory.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../config/scratch.hpp"
#include "documents.hpp"

namespace tovik::cache {
namespace {

namespace fs = std::filesystem;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using testing_support::ScratchDir;

// A fixed "now" with a non-zero sub-second part, so boundaries are checked to the nanosecond.
const WallTime kNow = WallTime(
    std::chrono::duration_cast<WallTime::duration>(seconds(1'700'000'000) + nanoseconds(123'456'789)));

// Splits the time into whole seconds and a nanosecond remainder and sets the access and
// modification times to it; AT_SYMLINK_NOFOLLOW gives a link its own time rather than its
// target's, which the link case below depends on.
void set_mtime(const std::string& path, WallTime time) {
  auto ns = std::chrono::duration_cast<nanoseconds>(time.time_since_epoch()).count();
  struct timespec times[2];
  times[0] = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Reads with lstat so a link reports its own time, and rebuilds the value to the nanosecond so it
// can be compared exactly with kNow.
WallTime mtime(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return WallTime(std::chrono::duration_cast<WallTime::duration>(seconds(st.st_mtim.tv_sec) +
                                                                 nanoseconds(st.st_mtim.tv_nsec)));
}

// A bare directory gets both marker files and a `.pruned` stamped with now; a directory that
// already has the markers keeps them byte for byte.
TEST(Directory, WritesMarkersOnlyWhenMissing) {
  ScratchDir dir;
  initialise_directory(dir.path(), kNow);
  EXPECT_EQ(read_bytes(dir / ".gitignore"), "# Automatically created by tovik.\n*\n");
  // Pinning the length as well as the text shows there is nothing after the final newline.
  EXPECT_EQ(read_bytes(dir / ".gitignore").size(), 36u);
  const std::string tag = read_bytes(dir / "CACHEDIR.TAG");
  EXPECT_EQ(tag.substr(0, 44), "Signature: 8a477f597d28d172789f06886806bc55\n");
  EXPECT_NE(
      tag.find("\n# This file is a cache directory tag created by tovik.\n# For information about cache "
               "directory tags see https://"),
      std::string::npos);
  // Exactly three newlines, the last being the final byte: the signature line and two comment
  // lines, each terminated.
  EXPECT_EQ(std::count(tag.begin(), tag.end(), '\n'), 3);
  EXPECT_EQ(tag.back(), '\n');
  EXPECT_TRUE(fs::exists(dir / ".pruned"));
  EXPECT_EQ(mtime(dir / ".pruned"), kNow);

  ScratchDir other;
  other.write(".gitignore", "mine\n");
  other.write("CACHEDIR.TAG", "");
  // The empty CACHEDIR.TAG still counts as present: its existence, not its content, decides
  // whether it is written.
  initialise_directory(other.path(), kNow);
  EXPECT_EQ(read_bytes(other / ".gitignore"), "mine\n");
  EXPECT_EQ(read_bytes(other / "CACHEDIR.TAG"), "");
}

// Only names ending in `.cache` older than seven days and names starting with `.tmp` that are old
// enough are removed; `notes.txt`, `cache` and `x.cachex` stay however old, and a name that is
// only `.cache` is removed too.
TEST(Directory, PrunesOldEntriesAndTemporaryFilesOnly) {
  ScratchDir dir;
  ScratchDir outside;
  outside.write("target.cache", "kept");
  // 604800 seconds is 7 × 86400, one week.
  const seconds week(604800);
  struct File {
    std::string name;
    WallTime modified;
    bool kept;
  };
  const std::vector<File> files = {
      {"old.cache", kNow - week - nanoseconds(1), false},
      {"week.cache", kNow - week, true},  // exactly seven days is not more than seven days
      {"day.cache", kNow - seconds(86400), true},
      {"future.cache", kNow + seconds(3600), true},
      {".cache", kNow - week * 2, false},
      {".tmpAbC123", kNow - week - seconds(1), false},
      {".tmp", kNow - week * 3, false},
      {".tmpFresh1", kNow - seconds(3600), true},
      {"notes.txt", kNow - week * 4, true},
      {"cache", kNow - week * 4, true},
      {"x.cachex", kNow - week * 4, true},
  };
  // The time is set after writing, because the write itself would otherwise leave the file with
  // the current time.
  for (const auto& f : files) {
    dir.write(f.name, "x");
    set_mtime(dir / f.name, f.modified);
  }
  // A link is judged by its own time and removed itself; what it points to stays.
  dir.symlink(outside / "target.cache", "link.cache");
  set_mtime(dir / "link.cache", kNow - week * 2);
  // Named like an entry but a directory, so removing it fails and the pass must carry on past it.
  dir.mkdir("sub.cache");  // a directory cannot be unlinked; the error is ignored

  initialise_directory(dir.path(), kNow);
  // symlink_status judges each name itself, so a removed link counts as gone even while its target
  // exists.
  for (const auto& f : files) EXPECT_EQ(fs::exists(fs::symlink_status(dir / f.name)), f.kept) << f.name;
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link.cache")));
  EXPECT_EQ(read_bytes(outside / "target.cache"), "kept");
  EXPECT_TRUE(fs::is_directory(dir / "sub.cache"));
  // A pass that ran stamps `.pruned` with now.
  EXPECT_EQ(mtime(dir / ".pruned"), kNow);
}

// A pass runs when `.pruned` is missing, dated at least one day (86400 s) ago, or dated after now;
// otherwise it is skipped.
TEST(Directory, PrunedMarkerDecidesWhetherToPrune) {
  struct Case {
    const char* name;
    std::optional<WallTime> marker;  // nothing: no marker
    bool prunes;
  };
  const std::vector<Case> cases = {
      {"no marker", std::nullopt, true},
      {"marked now", kNow, false},
      {"marked a second less than a day ago", kNow - seconds(86399), false},
      {"marked just under a day ago", kNow - seconds(86400) + nanoseconds(1), false},
      {"marked a day ago", kNow - seconds(86400), true},
      {"marked in the future", kNow + seconds(1), true},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.write("old.cache", "x");
    // Thirty days old, so any pass that runs removes it; its survival shows no pass ran.
    set_mtime(dir / "old.cache", kNow - seconds(30 * 86400));
    if (c.marker) {
      dir.write(".pruned", "");
      set_mtime(dir / ".pruned", *c.marker);
    }
    initialise_directory(dir.path(), kNow);
    EXPECT_EQ(!fs::exists(dir / "old.cache"), c.prunes) << c.name;
    // When no pass ran the marker keeps its own time; every case that does not prune has a marker,
    // so dereferencing it there is sound.
    EXPECT_EQ(mtime(dir / ".pruned"), c.prunes ? kNow : *c.marker) << c.name;
  }
}

}  // namespace
}  // namespace tovik::cache
