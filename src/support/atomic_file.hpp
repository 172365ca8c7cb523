// Publishing a file atomically: its content goes into a fresh temporary file in the target's
// directory, which is then renamed onto the target, so readers see the old file or the new one.
#pragma once

#include <cstddef>
#include <functional>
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

// Appends bytes to a file being written; false when the system refused them.
using Append = std::function<bool(std::string_view bytes)>;

// Publishes `directory`/`name` as write_atomically() does, for content made piece by piece: the file
// opens with `header_size` bytes of room, `fill` appends the rest through the function it is given
// and returns the header to write into that room (exactly `header_size` bytes), or nothing to give
// the file up. Nothing when the file was published, otherwise why not; no temporary file is left.
std::optional<std::string> write_atomically_in_pieces(
    const std::string& directory, const std::string& name, std::size_t header_size,
    const std::function<std::optional<std::string>(const Append& append)>& fill);

// Creates `path`, which must not exist yet, with `content`. Nothing on success, otherwise the
// system's description; a file that could not be written completely is removed again.
std::optional<std::string> write_new_file(const std::string& path, std::string_view content);

// ".tmp" followed by 6 random characters of [0-9A-Za-z].
std::string temporary_name();

}  // namespace tovik::files
