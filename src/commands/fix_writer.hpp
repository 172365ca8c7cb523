// Writing fixes to files: each changed file is replaced atomically through a temporary file in
// its own directory, never through a symbolic link and never over a file changed since the check.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/check.hpp"

namespace tovik::commands {

struct FixWriteResult {
  std::size_t written = 0;
  std::vector<IncompleteReason> reasons;  // one per file that was not fixed, in report order
};

// Applies the safe fixes of the verified report to its inputs' files. `before_reread`, when set,
// is called with the file-system path after the temporary file is written and before the target
// is read again (tests use it to change the file behind the writer's back).
FixWriteResult apply_fixes(const CheckReport& report,
                           const std::function<void(const std::string&)>& before_reread = {});

// Replaces the file at `path`, which must still hold exactly `source`, with `new_text`, with the
// same refusals and the same atomic replacement as fixes; the reason when it was not written.
std::optional<std::string> replace_file_text(
    const std::string& path, const std::string& source, const std::string& new_text,
    const std::function<void(const std::string&)>& before_reread = {});

}  // namespace tovik::commands
