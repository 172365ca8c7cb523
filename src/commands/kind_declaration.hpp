// Adding a `kind:` declaration to a document's YAML frontmatter, creating the frontmatter when the
// document has none. The new text is verified by parsing it again before anyone writes it.
#pragma once

#include <string>
#include <string_view>

#include "config/kind.hpp"
#include "md/document.hpp"
#include "support/result.hpp"

namespace tovik::commands {

// The text of `document` with `kind:` declared, or why it cannot be added safely. The document
// must have no frontmatter, or valid frontmatter without `kind` or whose `kind` is not one of the
// kind names (that declaration is replaced).
Result<std::string> with_kind_declaration(const md::Document& document, config::DocumentKind kind);

}  // namespace tovik::commands
