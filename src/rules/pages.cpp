// Rendering of the embedded rule pages.
#include "rules/pages.hpp"

#include <algorithm>
#include <vector>

#include "md/convert.hpp"
#include "md/destination.hpp"

namespace tovik::rules {

namespace {

// The pages live in docs/rules; a relative path from there, resolved lexically.
std::string resolve_from_rules_dir(std::string_view relative) {
  // Segments are pushed onto docs/rules, so a link such as ../guide/x.md written in a rule page
  // resolves to docs/guide/x.md.
  std::vector<std::string> parts{"docs", "rules"};
  std::size_t start = 0;
  // The <= lets the last segment, after the final slash or when there is no slash, be read; an
  // empty tail left by a trailing slash is dropped below.
  while (start <= relative.size()) {
    std::size_t slash = relative.find('/', start);
    if (slash == std::string_view::npos) slash = relative.size();
    std::string_view part = relative.substr(start, slash - start);
    if (part == "..") {
      // A .. past the top leaves the list empty instead of failing, so ../../../a resolves to a.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = slash + 1;
  }
  std::string joined;
  for (const auto& part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

// Relative link destinations in the page become repository URLs; a page that does not parse is
// returned unchanged.
std::string rewrite_links(const std::string& page) {
  auto document = md::parse_document(page);
  if (!document) return page;
  struct Replacement {
    std::uint64_t start;
    std::uint64_t end;
    std::string text;
  };
  std::vector<Replacement> replacements;
  for (const auto& link : document->links) {
    const auto& span = link.destination_span;
    if (span.end <= span.start || span.end > page.size()) continue;
    std::string_view written(page.data() + span.start, span.end - span.start);
    // Only a destination whose span holds exactly the parsed text is rewritten; any other stays as
    // written.
    if (written != link.destination) continue;
    if (written.starts_with("#") || written.starts_with("/") || md::is_external_destination(written))
      continue;
    // Links that share one span are replaced once.
    bool seen = std::any_of(replacements.begin(), replacements.end(),
                            [&](const Replacement& r) { return r.start == span.start && r.end == span.end; });
    if (seen) continue;
    // A fragment or query is kept as written after the resolved path: x.md#usage keeps #usage.
    std::size_t cut = written.find_first_of("#?");
    if (cut == std::string_view::npos) cut = written.size();
    std::string url = catalogue::rule_doc_url(resolve_from_rules_dir(written.substr(0, cut)));
    url += written.substr(cut);
    replacements.push_back({span.start, span.end, std::move(url)});
  }
  // Replacing from the last span backwards keeps the offsets of earlier spans valid while the
  // string changes length.
  std::sort(replacements.begin(), replacements.end(),
            [](const Replacement& a, const Replacement& b) { return a.start > b.start; });
  std::string out = page;
  for (const auto& r : replacements) out.replace(r.start, r.end - r.start, r.text);
  return out;
}

// A final newline yields no empty last line, and a trailing carriage return stays on its line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string render_rule_page(const catalogue::RuleSpec& spec) {
  std::string page = rewrite_links(std::string(spec.page));
  std::vector<std::string_view> lines = split_lines(page);

  std::size_t first = 0;
  // Frontmatter counts only when the very first line is exactly three dashes.
  if (!lines.empty() && lines[0] == "---") {
    std::size_t close = 1;
    while (close < lines.size() && lines[close] != "---") ++close;
    first = close < lines.size() ? close + 1 : 0;  // an unclosed block is content, not frontmatter
    // Blank lines after removed frontmatter are skipped; first stays 0 when none was removed, so
    // the leading blank lines of a plain page remain.
    while (first > 0 && first < lines.size() &&
           lines[first].find_first_not_of(" \t\r") == std::string_view::npos)
      ++first;
  }

  std::string out;
  bool title_seen = false;
  for (std::size_t i = first; i < lines.size(); ++i) {
    out += lines[i];
    out += '\n';
    // The status line follows only the first level-one heading; a page without one gets no status.
    if (!title_seen && lines[i].starts_with("# ")) {
      title_seen = true;
      out += "\nStatus: ";
      out += spec.stable ? "stable" : "preview";
      out += ".\n";
    }
  }
  // Trailing newlines, spaces, tabs and carriage returns are trimmed, so the output never ends in
  // a newline.
  while (!out.empty() &&
         (out.back() == '\n' || out.back() == ' ' || out.back() == '\t' || out.back() == '\r')) {
    out.pop_back();
  }
  return out;
}

}  // namespace tovik::rules
