// Upkeep of the cache directory on a pass's first store: the files that keep it out of version
// control and backups, and the daily removal of entries older than a week.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tovik::cache {

inline constexpr std::string_view kGitignoreName = ".gitignore";
inline constexpr std::string_view kGitignoreContent = "# Automatically created by tovik.\n*\n";
inline constexpr std::string_view kCachedirTagName = "CACHEDIR.TAG";
inline constexpr std::string_view kCachedirTagContent =
    "Signature: 8a477f597d28d172789f06886806bc55\n"
    "# This file is a cache directory tag created by tovik.\n"
    "# For information about cache directory tags see https://bford.info/cachedir/\n";
// Empty; its modification time is when the directory was last pruned.
inline constexpr std::string_view kPrunedName = ".pruned";

// Pruning runs when the last one is at least this old (or its time is unknown or in the future).
inline constexpr std::chrono::seconds kPruneInterval{86400};
// Entries and temporary files older than this are deleted.
inline constexpr std::chrono::seconds kEntryLifetime{604800};

using WallTime = std::chrono::system_clock::time_point;

// Writes `.gitignore` and `CACHEDIR.TAG` when they are missing (existing ones are kept as they
// are), then prunes unless `.pruned` says that happened less than a day before `now`. Pruning
// stamps `.pruned` with `now` and deletes every "*.cache" and ".tmp*" file modified more than
// seven days before `now`; other files are never touched. Every error is ignored.
void initialise_directory(const std::string& directory, WallTime now);

}  // namespace tovik::cache
