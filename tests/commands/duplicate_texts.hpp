// Texts that the duplication rules match across documents: a paragraph long enough for the
// paragraph comparison, and a table of five keys for the definition comparison.
#pragma once

#include <string_view>

namespace tovik::commands {

inline constexpr std::string_view kParagraph =
    "Every release candidate is built from the main branch, signed with the project key and uploaded "
    "to the staging bucket before anyone announces it on the mailing list.\n";
inline constexpr std::string_view kTable =
    "| Key | Meaning |\n|---|---|\n| `alpha_key` | a |\n| `beta_key` | b |\n| `gamma_key` | c |\n"
    "| `delta_key` | d |\n| `epsilon_key` | e |\n";

}  // namespace tovik::commands
