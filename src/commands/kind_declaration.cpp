// Adding a kind declaration. An existing frontmatter block gets the line `kind: NAME` just before
// its closing fence, or in place of its top-level `kind:` line when that declares a name that is
// not a kind; a document without one gets a new block at its top (after a byte-order mark).
// Line endings follow the document's first line. The result must parse back to valid frontmatter
// that declares the kind, with the rest of the document byte for byte unchanged.
#include "commands/kind_declaration.hpp"

#include <optional>
#include <utility>

#include "md/convert.hpp"

namespace tovik::commands {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view line_ending_of(std::string_view text) {
  std::size_t newline = text.find('\n');
  if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') return "\r\n";
  return "\n";
}

// The offset of the closing fence line of the frontmatter that starts at `start`, or npos.
std::size_t closing_fence(std::string_view source, std::size_t start) {
  std::size_t line = source.find('\n', start);
  while (line != std::string_view::npos) {
    ++line;
    std::size_t end = source.find('\n', line);
    std::string_view text =
        source.substr(line, end == std::string_view::npos ? source.size() - line : end - line);
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (text == "---" || text == "...") return line;
    line = end;
  }
  return std::string_view::npos;
}

// The top-level `kind:` line between the opening fence at `start` and the closing fence at `fence`,
// as [begin, end) without its line ending; or nothing when there is not exactly one.
std::optional<std::pair<std::size_t, std::size_t>> kind_line(std::string_view source, std::size_t start,
                                                             std::size_t fence) {
  std::optional<std::pair<std::size_t, std::size_t>> found;
  std::size_t line = source.find('\n', start);
  while (line != std::string_view::npos && line + 1 < fence) {
    ++line;
    std::size_t end = source.find('\n', line);
    if (end == std::string_view::npos || end > fence) end = fence;
    std::size_t text_end = end > line && source[end - 1] == '\r' ? end - 1 : end;
    if (source.substr(line, text_end - line).starts_with("kind:")) {
      if (found) return std::nullopt;
      found = std::pair{line, text_end};
    }
    line = end;
  }
  return found;
}

const Error kCannotAdd{"Cannot add the kind to this file's frontmatter; declare it by hand."};

}  // namespace

Result<std::string> with_kind_declaration(const md::Document& document, config::DocumentKind kind) {
  std::string_view source = document.source;
  std::string declaration = "kind: " + std::string(config::kind_name(kind));
  std::string text;
  // What must follow the frontmatter's span (which ends before the closing fence's line ending).
  std::string old_body;
  if (const auto& frontmatter = document.frontmatter) {
    if (!frontmatter->errors.empty()) return kCannotAdd;
    if (frontmatter->kind && config::parse_kind(*frontmatter->kind)) return kCannotAdd;  // declared already
    std::size_t fence = closing_fence(source, frontmatter->span.start);
    if (fence == std::string_view::npos || fence > frontmatter->span.end) return kCannotAdd;
    if (frontmatter->kind) {
      // Replace the declaration of a name that is not a kind.
      auto line = kind_line(source, frontmatter->span.start, fence);
      if (!line) return kCannotAdd;
      text.reserve(source.size() + declaration.size());
      text.append(source.substr(0, line->first)).append(declaration).append(source.substr(line->second));
    } else {
      std::string_view eol = line_ending_of(source.substr(frontmatter->span.start));
      text.reserve(source.size() + declaration.size() + eol.size());
      text.append(source.substr(0, fence)).append(declaration).append(eol).append(source.substr(fence));
    }
    old_body = std::string(source.substr(frontmatter->span.end));
  } else {
    std::size_t start = source.starts_with(kBom) ? kBom.size() : 0;
    std::string_view eol = line_ending_of(source);
    text.reserve(source.size() + declaration.size() + 8 + 3 * eol.size());
    text.append(source.substr(0, start))
        .append("---")
        .append(eol)
        .append(declaration)
        .append(eol)
        .append("---")
        .append(eol)
        .append(source.substr(start));
    old_body = std::string(eol) + std::string(source.substr(start));
  }

  auto parsed = md::parse_document(text);
  if (!parsed || !parsed->frontmatter) return kCannotAdd;
  const md::Frontmatter& written = *parsed->frontmatter;
  if (!written.errors.empty() || written.kind != config::kind_name(kind)) return kCannotAdd;
  if (const auto& before = document.frontmatter) {
    if (written.lang != before->lang || written.canonical != before->canonical) return kCannotAdd;
  }
  if (std::string_view(text).substr(written.span.end) != old_body) return kCannotAdd;
  return text;
}

}  // namespace tovik::commands
