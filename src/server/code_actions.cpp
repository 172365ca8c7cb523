// Building the edits of the quick fixes and wrapping them as versioned workspace edits.
#include "server/code_actions.hpp"

#include <optional>

#include "catalogue/catalogue.hpp"
#include "config/kind.hpp"
#include "config/kind_suggest.hpp"
#include "server/findings.hpp"

namespace tovik::server {

namespace {

std::size_t line_start(std::string_view text, std::size_t offset) {
  // The offset is clamped to the text. The scan then walks back to just after the previous '\n' or
  // '\r', or to 0.
  offset = std::min(offset, text.size());
  while (offset > 0 && text[offset - 1] != '\n' && text[offset - 1] != '\r') --offset;
  return offset;
}

// The line break the document uses, so inserted lines match their neighbours.
std::string_view line_break(std::string_view text) {
  auto at = text.find('\n');
  // Decided only by the first '\n' in the text. Text with no '\n' gets "\n".
  return at != std::string_view::npos && at > 0 && text[at - 1] == '\r' ? "\r\n" : "\n";
}

// Only these kinds of top-level block get an `allow` line above them. Any other kind falls back to
// a file-level `allow-file`.
bool carries_standalone_allow(md::BlockKind kind) {
  switch (kind) {
    case md::BlockKind::heading:
    case md::BlockKind::paragraph:
    case md::BlockKind::list:
    case md::BlockKind::table:
    case md::BlockKind::code:
      return true;
    default:
      return false;
  }
}

std::size_t frontmatter_end(const md::Document& document) {
  // Without frontmatter this is 0, so a file-level line goes at the very top.
  return document.frontmatter ? document.frontmatter->span.end : 0;
}

Json workspace_edit(const OpenDocument& open, const std::vector<TextEdit>& edits) {
  // Byte offsets are converted to LSP ranges against `open.text`. All edits go into one
  // `documentChanges` entry tagged with the document's version.
  LineIndex lines(open.text);
  Json items = Json::array();
  for (const auto& edit : edits)
    items.push_back({{"range", range_json(lines.range_of(edit.start, edit.end))}, {"newText", edit.text}});
  Json change = {{"textDocument", {{"uri", open.uri}, {"version", open.version}}},
                 {"edits", std::move(items)}};
  return {{"documentChanges", Json::array({std::move(change)})}};
}

Json action(std::string title, Json diagnostic, Json edit, bool preferred) {
  Json out = {{"title", std::move(title)}, {"kind", "quickfix"}};
  out["diagnostics"] = Json::array({std::move(diagnostic)});
  out["edit"] = std::move(edit);
  // `isPreferred` is written only when true.
  if (preferred) out["isPreferred"] = true;
  return out;
}

}  // namespace

TextEdit suppression_edit(const md::Document& document, std::string_view code, std::size_t offset) {
  std::string_view text = document.source;
  std::string_view eol = line_break(text);
  const md::Block* holder = nullptr;
  // Finds the top-level block whose half-open span holds the offset. Nested blocks are skipped, so
  // a finding inside a list item is suppressed above the whole list.
  for (const auto& block : document.blocks) {
    if (block.parent) continue;
    if (block.span.start <= offset && offset < block.span.end) {
      holder = &block;
      break;
    }
  }
  if (holder && carries_standalone_allow(holder->kind)) {
    std::size_t at = line_start(text, holder->span.start);
    std::string indent(text.substr(at, holder->span.start - at));
    // The block's leading indent is reused only if it is all spaces. Tabs or other text before the
    // block give no indent.
    if (indent.find_first_not_of(' ') != std::string::npos) indent.clear();
    return {at, at,
            indent + "<!-- tovik: allow " + std::string(code) + " -- " + std::string(kReasonPlaceholder) +
                " -->" + std::string(eol)};
  }
  // The line after the frontmatter's closing fence (the frontmatter's span ends before its line
  // break), or a new line when the fence ends the text.
  std::size_t at = frontmatter_end(document);
  std::string prefix;
  // If the frontmatter span does not end at a line break, the insertion moves past the next break.
  // For "---\nk: v\n---\nBody" it goes just before "Body". With no break left, it goes at the end
  // after a new line break.
  if (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') {
    std::size_t next = text.find_first_of("\r\n", at);
    if (next == std::string_view::npos) {
      at = text.size();
      prefix = std::string(eol);
    } else {
      at = next + (text.compare(next, 2, "\r\n") == 0 ? 2 : 1);
    }
  }
  return {at, at,
          prefix + "<!-- tovik: allow-file " + std::string(code) + " -- " + std::string(kReasonPlaceholder) +
              " -->" + std::string(eol)};
}

TextEdit kind_edit(const md::Document& document, std::string_view kind) {
  std::string_view text = document.source;
  std::string_view eol = line_break(text);
  std::string line = "kind: " + std::string(kind) + std::string(eol);
  if (document.frontmatter) {
    // Inserts right after the opening fence line, so `kind:` becomes the first key. No existing
    // `kind` key is checked for.
    std::size_t open_end = text.find('\n', document.frontmatter->span.start);
    std::size_t at = open_end == std::string_view::npos ? text.size() : open_end + 1;
    return {at, at, line};
  }
  // With no frontmatter, a new three-line block is created at offset 0.
  return {0, 0, "---" + std::string(eol) + line + "---" + std::string(eol)};
}

std::string suggested_kind_title(const config::SuggestedKind& suggestion) {
  std::string title = "Declare kind " + std::string(config::kind_name(suggestion.kind)) + " (suggested, " +
                      std::string(config::confidence_name(suggestion.confidence)) + " confidence";
  // Only the first signal is quoted in the title.
  if (!suggestion.signals.empty()) title += ": " + suggestion.signals.front().description;
  return title + ")";
}

Json code_actions(const OpenDocument& open, const md::Document& document,
                  const std::vector<diagnostics::Diagnostic>& findings, const LspRange& range,
                  const std::function<Json(const diagnostics::Diagnostic&)>& to_json,
                  const std::optional<config::SuggestedKind>& suggestion) {
  Json actions = Json::array();
  LineIndex lines(open.text);
  for (const auto& d : findings) {
    // Whole lines count: a cursor anywhere on a finding's line is offered its fixes.
    LspRange found = finding_range(d, lines);
    // Overlap is tested by line numbers, inclusive at both ends, so a range touching any line of
    // the finding counts.
    if (found.end.line < range.start.line || range.end.line < found.start.line) continue;
    // Only fixes marked safe that carry at least one edit are offered, and they are always
    // preferred.
    if (d.fix && d.fix->applicability == diagnostics::Applicability::safe && !d.fix->edits.empty()) {
      std::vector<TextEdit> edits;
      for (const auto& e : d.fix->edits) edits.push_back({e.byte_range.start, e.byte_range.end, e.content});
      actions.push_back(action(d.fix->message, to_json(d), workspace_edit(open, edits), true));
    }
    // Kind declarations are offered only for KND001 findings whose message contains "is not
    // declared".
    if (d.code == "KND001" && d.message.find("is not declared") != std::string::npos) {
      // The suggested kind comes first and is the preferred fix; every other kind follows.
      if (suggestion) {
        std::string_view name = config::kind_name(suggestion->kind);
        actions.push_back(action(suggested_kind_title(*suggestion), to_json(d),
                                 workspace_edit(open, {kind_edit(document, name)}), true));
      }
      for (config::DocumentKind kind : config::all_kinds) {
        if (kind == config::DocumentKind::generated) continue;  // assigned only by configuration
        // The suggested kind has already been offered, so it is not listed twice.
        if (suggestion && suggestion->kind == kind) continue;
        std::string_view name = config::kind_name(kind);
        actions.push_back(action("Declare kind " + std::string(name), to_json(d),
                                 workspace_edit(open, {kind_edit(document, name)}), false));
      }
    }
    // A suppression is offered only for codes known to the catalogue.
    if (catalogue::rule_spec(d.code)) {
      actions.push_back(action("Suppress " + d.code + " here", to_json(d),
                               workspace_edit(open, {suppression_edit(document, d.code, d.byte_range.start)}),
                               false));
    }
  }
  return actions;
}

}  // namespace tovik::server
