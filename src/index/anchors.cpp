// Anchors of a document: headings first, then the HTML anchors of the whole source.
#include "index/anchors.hpp"

#include <algorithm>
#include <optional>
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

// The pieces of an attribute list's text that name ids: "#id" gives "id".
void collect_ids(std::string_view text, std::vector<std::string>& ids) {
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
    if (piece.size() >= 2 && piece[0] == '#') ids.emplace_back(piece.substr(1));
  }
}

struct AttributeList {
  std::string_view before;  // the heading text before the list
  std::vector<std::string> ids;
};

// The trailing attribute list of a heading ("Install {#setup .note}"), when the list really ends
// the heading's last source line (not escaped, not followed by more text).
std::optional<AttributeList> trailing_attribute_list(std::string_view heading, std::string_view source) {
  static const regex::Regex trailing_list(R"(\s*\{:?\s*([^{}]*)\}\s*$)");
  static const regex::Regex setext_underline(R"(^[ \t]*(?:=+|-+)$)");
  static const regex::Regex closing_sequence(R"([ \t]+#+$)");
  static const regex::Regex list_at_end(R"((?:^|[^\\])\{:?[^{}]*\}$)");

  if (heading.find('{') == std::string_view::npos) return std::nullopt;
  auto list = trailing_list.find(heading);
  if (!list) return std::nullopt;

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
  if (lines.empty()) return std::nullopt;
  std::string last(lines.back());
  if (auto closing = closing_sequence.find(last)) last.erase(closing->start, closing->end - closing->start);
  if (!list_at_end.is_match(last)) return std::nullopt;

  AttributeList out;
  out.before = heading.substr(0, list->start);
  const regex::Range& attributes = *list->groups[1];
  collect_ids(heading.substr(attributes.start, attributes.end - attributes.start), out.ids);
  return out;
}

// The source text of a heading block.
std::string_view block_source(const md::Document& doc, const Block& block) {
  std::string_view source(doc.source);
  std::uint64_t end = std::min<std::uint64_t>(block.span.end, source.size());
  std::uint64_t start = std::min<std::uint64_t>(block.span.start, end);
  return source.substr(start, end - start);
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

// Whether a tag name is a component a site generator renders (a Vue component or a custom
// element): an uppercase letter or a hyphen in its name.
bool is_component_name(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || c == '-'; });
}

RangeSet excluded_ranges(const md::Document& doc) {
  RangeSet excluded;
  for (const Block& block : doc.blocks) {
    if (block.kind == BlockKind::code || block.kind == BlockKind::html_comment) excluded.add(block.span);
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
  return excluded;
}

// Attribute lists outside headings ("{#id}" after a paragraph, "[](){#id}"), which MkDocs turns
// into element ids.
void add_attribute_list_anchors(AnchorMap& anchors, const md::Document& doc) {
  const std::string& source = doc.source;
  if (source.find("{") == std::string::npos) return;
  static const regex::Regex list(R"(\{:?[ \t]*(#[^{}\r\n]*)\})");
  RangeSet excluded = excluded_ranges(doc);
  for (const auto& match : list.find_all(source)) {
    if (excluded.contains(match.start)) continue;
    if (match.start > 0 && source[match.start - 1] == '\\') continue;
    std::vector<std::string> ids;
    const regex::Range& text = *match.groups[1];
    collect_ids(std::string_view(source).substr(text.start, text.end - text.start), ids);
    for (std::string& id : ids) add_anchor(anchors, std::move(id), {match.start, match.end});
  }
}

// Adds the id and name attributes of HTML tags; returns whether a component stands as an HTML
// block.
bool add_html_anchors(AnchorMap& anchors, const md::Document& doc) {
  const std::string& source = doc.source;
  if (source.find('<') == std::string::npos) return false;
  bool component = false;
  static const regex::Regex tag(R"((?is)<([a-z][a-z0-9:-]*)\b(?:[^<>"']|"[^"]*"|'[^']*')*>)");
  static const regex::Regex attribute(
      R"re((?is)\s+([^\s"'=<>`/]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))?)re");

  RangeSet excluded = excluded_ranges(doc);
  RangeSet html_blocks;
  for (const Block& block : doc.blocks) {
    if (block.kind == BlockKind::html) html_blocks.add(block.span);
  }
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
    // Only a component that stands as a block of its own renders content: one inside a line
    // of text (a badge in a heading) does not add headings.
    if (is_component_name(name) && html_blocks.contains(match.start)) component = true;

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
  return component;
}

// Python-Markdown's unique ids: a repeated id, or an empty one, gets "_1", or its "_N" suffix
// counted up.
class PythonIds {
 public:
  std::string assign(std::string id) {
    static const regex::Regex counted(R"(^(.*)_([0-9]+)$)");
    while (id.empty() || used_.count(id)) {
      if (auto m = counted.find(id); m && m->groups[1] && m->groups[2]) {
        const regex::Range& base = *m->groups[1];
        const regex::Range& number = *m->groups[2];
        std::string digits = id.substr(number.start, number.end - number.start);
        std::string next = digits.size() > 18 ? digits + "1" : std::to_string(std::stoull(digits) + 1);
        id = id.substr(base.start, base.end - base.start) + "_" + next;
      } else {
        id += "_1";
      }
    }
    used_.insert(id);
    return id;
  }

 private:
  std::unordered_set<std::string> used_;
};

bool has_line_starting_with(std::string_view source, std::string_view prefix) {
  for (std::size_t start = 0; start < source.size();) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(start, end - start);
    std::size_t indent = line.find_first_not_of(' ');
    if (indent != std::string_view::npos && indent < 4 && line.substr(indent).starts_with(prefix))
      return true;
    start = end + 1;
  }
  return false;
}

// Heading ids as a generator other than the GitHub-style ones builds them: an explicit attribute
// list id replaces the slug of the text.
void add_generator_headings(AnchorMap& anchors, const md::Document& doc, config::SiteGenerator generator) {
  HeadingSlugs dashed;
  PythonIds python;
  for (const Block& block : doc.blocks) {
    if (block.kind != BlockKind::heading) continue;
    std::string_view heading;
    if (block.section < doc.sections.size() && doc.sections[block.section].heading) {
      heading = *doc.sections[block.section].heading;
    }
    auto list = trailing_attribute_list(heading, block_source(doc, block));
    if (list && !list->ids.empty()) {
      for (std::string& id : list->ids) {
        if (generator == config::SiteGenerator::mkdocs) id = python.assign(std::move(id));
        add_anchor(anchors, std::move(id), block.span);
      }
      continue;
    }
    std::string_view text = list ? list->before : heading;
    switch (generator) {
      case config::SiteGenerator::mkdocs:
        add_anchor(anchors, python.assign(mkdocs_slug(text)), block.span);
        break;
      case config::SiteGenerator::mdbook:
        add_anchor(anchors, dashed.assign(mdbook_slug(text)), block.span);
        break;
      default:
        add_anchor(anchors, dashed.assign(vitepress_slug(text)), block.span);
        break;
    }
  }
}

}  // namespace

PageAnchors page_anchors(const md::Document& doc, config::SiteGenerator generator) {
  PageAnchors page;
  AnchorMap& anchors = page.names;
  if (generator == config::SiteGenerator::vitepress || generator == config::SiteGenerator::mkdocs ||
      generator == config::SiteGenerator::mdbook) {
    add_generator_headings(anchors, doc, generator);
  } else {
    HeadingSlugs slugs;
    for (const Block& block : doc.blocks) {
      if (block.kind != BlockKind::heading) continue;
      std::string_view heading;
      if (block.section < doc.sections.size() && doc.sections[block.section].heading) {
        heading = *doc.sections[block.section].heading;
      }
      add_anchor(anchors, slugs.assign(slugify(heading)), block.span);
      if (auto list = trailing_attribute_list(heading, block_source(doc, block))) {
        add_anchor(anchors, slugify(list->before), block.span);
        for (std::string& id : list->ids) add_anchor(anchors, std::move(id), block.span);
      }
    }
  }
  bool component = add_html_anchors(anchors, doc);
  switch (generator) {
    case config::SiteGenerator::vitepress:
      // Components and included files render headings the source does not show.
      page.open = component || doc.source.find("<!--@include:") != std::string::npos;
      break;
    case config::SiteGenerator::mkdocs:
      add_attribute_list_anchors(anchors, doc);
      // Generated blocks (mkdocstrings' ":::") and snippet includes bring their own ids.
      page.open = has_line_starting_with(doc.source, ":::") || doc.source.find("--8<--") != std::string::npos;
      break;
    default:
      break;
  }
  return page;
}

AnchorMap document_anchors(const md::Document& doc) {
  return page_anchors(doc, config::SiteGenerator::none).names;
}

}  // namespace tovik::index
