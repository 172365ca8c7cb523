// Anchors of a document: headings first, then the HTML anchors of the whole source.
#include "index/anchors.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "index/char_refs.hpp"
#include "index/slug.hpp"
#include "support/regex.hpp"
#include "support/unicode.hpp"

namespace tovik::index {

namespace {

using md::Block;
using md::BlockKind;
using md::Span;

void add_anchor(AnchorMap& anchors, std::string name, Span span) {
  anchors.try_emplace(std::move(name), span);
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (unicode::ascii_lower(a[i]) != unicode::ascii_lower(b[i])) return false;
  }
  return true;
}

// Heading slugs with "-1", "-2", ... for repeats. Only heading anchors count as used, so an HTML
// id never shifts a heading's suffix.
class HeadingSlugs {
 public:
  std::string assign(const std::string& slug) {
    std::string anchor = slug;
    if (used_.count(anchor)) {
      std::size_t& next = next_suffix_[slug];
      if (next == 0) next = 1;
      // The first free suffix only grows for a given slug, so the search resumes where it stopped.
      do {
        anchor = slug + "-" + std::to_string(next++);
      } while (used_.count(anchor));
    }
    used_.insert(anchor);
    return anchor;
  }

 private:
  std::unordered_set<std::string> used_;
  std::unordered_map<std::string, std::size_t> next_suffix_;
};

// The trailing attribute list of a heading ("Install {#setup .note}"): the slug of the text
// before it and each "#id" piece, when the list really ends the heading's last source line.
void add_attribute_anchors(AnchorMap& anchors, std::string_view heading, std::string_view source, Span span) {
  static const regex::Regex trailing_list(R"(\s*\{:?\s*([^{}]*)\}\s*$)");
  static const regex::Regex setext_underline(R"(^[ \t]*(?:=+|-+)$)");
  static const regex::Regex closing_sequence(R"([ \t]+#+$)");
  static const regex::Regex list_at_end(R"((?:^|[^\\])\{:?[^{}]*\}$)");

  auto list = trailing_list.find(heading);
  if (!list) return;

  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == source.size()) break;
    start = end + 1;
  }
  if (lines.size() >= 2 && setext_underline.is_match(lines.back())) lines.pop_back();
  if (lines.empty()) return;
  std::string last(lines.back());
  if (auto closing = closing_sequence.find(last)) last.erase(closing->start, closing->end - closing->start);
  if (!list_at_end.is_match(last)) return;

  add_anchor(anchors, slugify(heading.substr(0, list->start)), span);
  const regex::Range& attributes = *list->groups[1];
  std::string_view text = heading.substr(attributes.start, attributes.end - attributes.start);
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = unicode::decode(text, i);
    if (unicode::is_white_space(c.code_point)) {
      i += c.length;
      continue;
    }
    std::size_t piece_start = i;
    while (i < text.size()) {
      auto d = unicode::decode(text, i);
      if (unicode::is_white_space(d.code_point)) break;
      i += d.length;
    }
    std::string_view piece = text.substr(piece_start, i - piece_start);
    if (piece.size() >= 2 && piece[0] == '#') add_anchor(anchors, std::string(piece.substr(1)), span);
  }
}

// Sorted, merged ranges with a membership test.
class RangeSet {
 public:
  void add(Span span) {
    if (span.end > span.start) ranges_.push_back(span);
  }
  void finish() {
    std::sort(ranges_.begin(), ranges_.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> merged;
    for (const Span& r : ranges_) {
      if (!merged.empty() && r.start <= merged.back().end) {
        merged.back().end = std::max(merged.back().end, r.end);
      } else {
        merged.push_back(r);
      }
    }
    ranges_ = std::move(merged);
  }
  bool contains(std::uint64_t offset) const {
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), offset,
                               [](std::uint64_t o, const Span& r) { return o < r.start; });
    if (it == ranges_.begin()) return false;
    --it;
    return offset >= it->start && offset < it->end;
  }

 private:
  std::vector<Span> ranges_;
};

bool is_raw_text_element(std::string_view name) {
  for (std::string_view raw :
       {"script", "style", "title", "textarea", "xmp", "iframe", "noembed", "noframes", "plaintext"}) {
    if (iequals_ascii(name, raw)) return true;
  }
  return false;
}

// Offset just past the first "</name" (ASCII case-insensitive) at or after `from`, or the end.
std::size_t end_of_raw_text(std::string_view source, std::string_view name, std::size_t from) {
  std::size_t i = from;
  while ((i = source.find("</", i)) != std::string_view::npos) {
    if (iequals_ascii(source.substr(i + 2, name.size()), name)) return i + 2 + name.size();
    i += 2;
  }
  return source.size();
}

void add_html_anchors(AnchorMap& anchors, const md::Document& doc) {
  const std::string& source = doc.source;
  if (source.find('<') == std::string::npos) return;
  static const regex::Regex tag(R"((?is)<([a-z][a-z0-9:-]*)\b(?:[^<>"']|"[^"]*"|'[^']*')*>)");
  static const regex::Regex attribute(
      R"re((?is)\s+([^\s"'=<>`/]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))?)re");

  RangeSet excluded;
  RangeSet html_blocks;
  for (const Block& block : doc.blocks) {
    if (block.kind == BlockKind::code || block.kind == BlockKind::html_comment) excluded.add(block.span);
    if (block.kind == BlockKind::html) html_blocks.add(block.span);
  }
  for (const auto& comment : doc.comments) excluded.add(comment.span);
  if (doc.frontmatter) excluded.add(doc.frontmatter->span);
  for (const auto& sentence : doc.sentences) {
    for (const auto& fragment : sentence.fragments) {
      if (fragment.kind == md::FragmentKind::inline_code ||
          fragment.kind == md::FragmentKind::link_destination) {
        excluded.add(fragment.span);
      }
    }
  }
  excluded.finish();
  html_blocks.finish();

  std::size_t raw_text_end = 0;
  for (const auto& match : tag.find_all(source)) {
    if (match.start < raw_text_end || excluded.contains(match.start)) continue;
    if (match.start > 0 && !html_blocks.contains(match.start)) {
      std::size_t backslashes = 0;
      while (backslashes < match.start && source[match.start - 1 - backslashes] == '\\') ++backslashes;
      if (backslashes % 2 == 1) continue;
    }
    const regex::Range& name_range = *match.groups[1];
    std::string_view name(source.data() + name_range.start, name_range.end - name_range.start);
    if (is_raw_text_element(name)) raw_text_end = end_of_raw_text(source, name, match.end);

    Span span{match.start, match.end};
    std::string_view rest(source.data() + name_range.end, match.end - name_range.end);
    for (const auto& attr : attribute.find_all(rest)) {
      const regex::Range& attr_name = *attr.groups[1];
      std::string_view key = rest.substr(attr_name.start, attr_name.end - attr_name.start);
      if (!iequals_ascii(key, "id") && !iequals_ascii(key, "name")) continue;
      for (std::size_t group = 2; group <= 4; ++group) {
        if (group < attr.groups.size() && attr.groups[group]) {
          const regex::Range& value = *attr.groups[group];
          add_anchor(anchors, decode_character_references(rest.substr(value.start, value.end - value.start)),
                     span);
          break;
        }
      }
    }
  }
}

}  // namespace

AnchorMap document_anchors(const md::Document& doc) {
  AnchorMap anchors;
  HeadingSlugs slugs;
  for (const Block& block : doc.blocks) {
    if (block.kind != BlockKind::heading) continue;
    std::string_view heading;
    if (block.section < doc.sections.size() && doc.sections[block.section].heading) {
      heading = *doc.sections[block.section].heading;
    }
    add_anchor(anchors, slugs.assign(slugify(heading)), block.span);
    if (heading.find('{') != std::string_view::npos) {
      std::string_view source(doc.source);
      std::uint64_t end = std::min<std::uint64_t>(block.span.end, source.size());
      std::uint64_t start = std::min<std::uint64_t>(block.span.start, end);
      add_attribute_anchors(anchors, heading, source.substr(start, end - start), block.span);
    }
  }
  add_html_anchors(anchors, doc);
  return anchors;
}

}  // namespace tovik::index
