// Quick fixes for findings: a finding's safe fix, a suppression comment where the convention
// allows one, and a kind declaration for a document without one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/kind_suggest.hpp"
#include "diagnostics/diagnostic.hpp"
#include "md/document.hpp"
#include "server/document_store.hpp"
#include "server/jsonrpc.hpp"
#include "server/positions.hpp"

namespace tovik::server {

// The text the reason of an inserted suppression comment holds until the writer replaces it.
inline constexpr std::string_view kReasonPlaceholder = "reason";

struct TextEdit {
  std::size_t start = 0;  // byte offsets into the document's text
  std::size_t end = 0;
  std::string text;
};

// The insertion that suppresses `code` for a finding starting at `offset`: a standalone `allow`
// line before the top-level block holding it when that block can carry one, else an
// `allow-file` line after the frontmatter.
TextEdit suppression_edit(const md::Document& document, std::string_view code, std::size_t offset);

// The insertion that declares `kind` in the frontmatter (which it creates when there is none).
TextEdit kind_edit(const md::Document& document, std::string_view kind);

// The title of the preferred "declare kind" action: the kind, its confidence and the strongest
// signal, for example "Declare kind howto (suggested, high confidence: 5 numbered steps)".
std::string suggested_kind_title(const config::SuggestedKind& suggestion);

// The code actions for the findings of `document` (the text of `open`) on the lines of `range`.
// `suggestion` is the kind suggested for a document that declares none: its declaration comes
// first and is preferred.
Json code_actions(const OpenDocument& open, const md::Document& document,
                  const std::vector<diagnostics::Diagnostic>& findings, const LspRange& range,
                  const std::function<Json(const diagnostics::Diagnostic&)>& to_json,
                  const std::optional<config::SuggestedKind>& suggestion = std::nullopt);

}  // namespace tovik::server
