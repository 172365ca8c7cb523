// Publishing a file atomically: its content goes into a fresh temporary file in the target's
// directory, which is then renamed onto the target, so readers see the old file or the new one.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tovik::files {

// Writes the concatenation of `pieces` to `directory`/`name`, replacing any file of that name,
// through a temporary file named ".tmp" followed by 6 random letters or digits. Nothing when the
// file was published, otherwise the system's description of the failure; a failed write never
// leaves the temporary file behind.
std::optional<std::string> write_atomically(const std::string& directory, const std::string& name,
                                            std::initializer_list<std::string_view> pieces);

// Creates `path`, which must not exist yet, with `content`. Nothing on success, otherwise the
// system's description; a file that could not be written completely is removed again.
std::optional<std::string> write_new_file(const std::string& path, std::string_view content);

// ".tmp" followed by 6 random characters of [0-9A-Za-z].
std::string temporary_name();

}  // namespace tovik::files
