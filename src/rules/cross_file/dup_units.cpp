// Extraction of the duplication rules' comparison units from the document model.
#include "rules/cross_file/dup_units.hpp"

#include <algorithm>
#include <array>
#include <numeric>

#include "support/unicode.hpp"

namespace tovik::rules::cross_file {

namespace {

using md::Block;
using md::BlockKind;
using md::Document;
using md::Span;

// Containment is inclusive at both ends: a span equal to the range counts as inside.
bool inside(Span span, Span range) {
  return span.start >= range.start && span.end <= range.end;
}

// Both ends are clamped to the source, and `end` to at least `start`. A span that runs past the
// source or is reversed therefore yields a shorter or empty view, never an out-of-range substr.
std::string_view slice(const Document& doc, std::uint64_t start, std::uint64_t end) {
  start = std::min<std::uint64_t>(start, doc.source.size());
  end = std::clamp<std::uint64_t>(end, start, doc.source.size());
  return std::string_view(doc.source).substr(start, end - start);
}

bool has_alphanumeric(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto d = unicode::decode(text, i);
    if (unicode::is_alphanumeric(d.code_point)) return true;
    i += d.length;
  }
  return false;
}

// Walks the whole parent chain up to a block without a parent, so any ancestor of a listed kind
// counts, not only the direct parent.
bool has_ancestor(const Document& doc, const Block& block, std::initializer_list<BlockKind> kinds) {
  for (auto parent = block.parent; parent; parent = doc.blocks[*parent].parent) {
    if (std::find(kinds.begin(), kinds.end(), doc.blocks[*parent].kind) != kinds.end()) return true;
  }
  return false;
}

// Sorts, so document order is lost. keep_first is used where order matters.
void make_distinct(std::vector<std::string_view>& texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

// The document's identifiers ordered by start, so that those inside a range are one run.
class IdentifierIndex {
 public:
  // `order_` holds identifier indices. The stable sort keeps identifiers that share a start in
  // document order.
  explicit IdentifierIndex(const Document& doc) : doc_(doc), order_(doc.identifiers.size()) {
    std::iota(order_.begin(), order_.end(), 0u);
    std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
      return doc.identifiers[a].span.start < doc.identifiers[b].span.start;
    });
  }

  // The identifiers lying inside `range`, in document order.
  template <typename Visit>
  void each_inside(Span range, Visit visit) const {
    // lower_bound finds the first identifier starting at or after range.start, and the loop stops
    // at the first one starting at or past range.end. An identifier that starts inside but ends
    // outside is skipped without ending the walk. `visit` returns false to stop early.
    auto it = std::lower_bound(
        order_.begin(), order_.end(), range.start,
        [&](std::uint32_t i, std::uint64_t at) { return doc_.identifiers[i].span.start < at; });
    for (; it != order_.end() && doc_.identifiers[*it].span.start < range.end; ++it) {
      const md::Identifier& id = doc_.identifiers[*it];
      if (inside(id.span, range)) {
        if (!visit(id)) return;
      }
    }
  }

 private:
  const Document& doc_;
  std::vector<std::uint32_t> order_;
};

bool starts_with_separator(std::string_view text) {
  static constexpr std::array<std::string_view, 6> separators = {":", "-", "=", "\u2013", "\u2014", "\uFF1A"};
  return std::any_of(separators.begin(), separators.end(),
                     [&](std::string_view s) { return text.starts_with(s); });
}

// A word other than the connectives that join bare identifiers ("`a` or `b`").
bool has_describing_word(std::string_view text) {
  // Words are maximal runs of alphanumeric code points, compared exactly and case-sensitively.
  // Example: the fragment " or " holds only "or" and gives false, while "Or" would count as
  // describing.
  static constexpr std::array<std::string_view, 5> connectives = {"or", "and", "\u53CA", "\u548C",
                                                                  "\u307E\u305F\u306F"};
  std::size_t i = 0;
  while (i < text.size()) {
    auto d = unicode::decode(text, i);
    if (!unicode::is_alphanumeric(d.code_point)) {
      i += d.length;
      continue;
    }
    std::size_t start = i;
    while (i < text.size()) {
      auto w = unicode::decode(text, i);
      if (!unicode::is_alphanumeric(w.code_point)) break;
      i += w.length;
    }
    std::string_view word = text.substr(start, i - start);
    if (std::find(connectives.begin(), connectives.end(), word) == connectives.end()) return true;
  }
  return false;
}

// The key of a list item: the identifier it opens with, when the item goes on to describe it.
const md::Identifier* item_key(const Document& doc, const IdentifierIndex& ids, const Block& item) {
  // Only an item whose first child is a paragraph can have a key.
  if (item.children().empty()) return nullptr;
  const Block& paragraph = doc.blocks[item.children().front()];
  if (paragraph.kind != BlockKind::paragraph) return nullptr;
  const md::Identifier* first = nullptr;
  // The visitor returns false after the first match, so `first` is the earliest identifier inside
  // the paragraph.
  ids.each_inside(paragraph.span, [&](const md::Identifier& id) {
    first = &id;
    return false;
  });
  if (first == nullptr) return nullptr;
  std::string_view lead = slice(doc, paragraph.span.start, first->span.start);
  // Only spaces, tabs and emphasis markers may come before the identifier, so "**`x`** ..."
  // qualifies but "Use `x` ..." does not.
  if (lead.find_first_not_of(" \t*_") != std::string_view::npos) return nullptr;

  std::string_view rest = unicode::trim_start(slice(doc, first->span.end, paragraph.span.end));
  // "`x`: does y" has a separator followed by letters and is a key. A bare "`x`:" fails this test
  // and falls through to the checks below.
  if (starts_with_separator(rest) && has_alphanumeric(rest)) return first;
  // "- `--oneline` auf einer Zeile anzeigen:": an item that only ends in a colon captions the
  // command printed after it, as translated command pages write it; it acts on the identifier
  // rather than describing it.
  const std::string_view tail = unicode::trim_end(rest);
  if (item.children().size() == 1 && (tail.ends_with(":") || tail.ends_with("\uFF1A"))) return nullptr;
  // Fragments are scanned one by one: joining them with spaces never merges two words.
  for (std::uint32_t s : paragraph.sentences()) {
    for (const md::Fragment& fragment : doc.sentences[s].fragments) {
      bool visible = fragment.kind == md::FragmentKind::text || fragment.kind == md::FragmentKind::link_text;
      // Only visible fragments that start after the identifier ends can supply the describing
      // word.
      if (visible && fragment.span.start >= first->span.end && has_describing_word(fragment.text))
        return first;
    }
  }
  return nullptr;
}

// Children other than list items are skipped, and items without a key add nothing, so keys may
// cover only some items.
std::vector<std::string_view> list_keys(const Document& doc, const IdentifierIndex& ids, const Block& list) {
  std::vector<std::string_view> keys;
  for (std::uint32_t child : list.children()) {
    const Block& item = doc.blocks[child];
    if (item.kind != BlockKind::list_item) continue;
    if (const md::Identifier* key = item_key(doc, ids, item)) keys.push_back(key->text);
  }
  return keys;
}

// The first table row is treated as the header and skipped. A row needs at least two cells, with
// letters or digits in some cell after the first. Every identifier in its first cell then becomes
// a key, not only the first.
std::vector<std::string_view> table_keys(const Document& doc, const IdentifierIndex& ids,
                                         const Block& table) {
  std::vector<std::string_view> keys;
  bool header = true;
  for (std::uint32_t child : table.children()) {
    const Block& row = doc.blocks[child];
    if (row.kind != BlockKind::table_row) continue;
    if (header) {
      header = false;
      continue;
    }
    std::vector<const Block*> cells;
    for (std::uint32_t c : row.children()) {
      if (doc.blocks[c].kind == BlockKind::table_cell) cells.push_back(&doc.blocks[c]);
    }
    if (cells.size() < 2) continue;
    bool described = std::any_of(cells.begin() + 1, cells.end(), [&](const Block* cell) {
      return has_alphanumeric(slice(doc, cell->span.start, cell->span.end));
    });
    if (!described) continue;
    ids.each_inside(cells.front()->span, [&](const md::Identifier& id) {
      keys.push_back(id.text);
      return true;
    });
  }
  return keys;
}

// Distinct, keeping the first occurrence's order.
void keep_first(std::vector<std::string_view>& texts) {
  std::vector<std::string_view> out;
  for (std::string_view t : texts) {
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  }
  texts = std::move(out);
}

bool is_sentence_tail(char32_t c) {
  // Whitespace plus ASCII and full-width sentence-ending punctuation, semicolons included.
  static constexpr std::u32string_view punctuation = U".\u3002!\uFF01?\uFF1F;\uFF1B";
  return unicode::is_white_space(c) || punctuation.find(c) != std::u32string_view::npos;
}

}  // namespace

// A canonical declaration outranks every kind. Below it the order runs generated 6, reference 5,
// adr 4, howto 3, readme 2, and then 1 both for an unknown kind and for no kind at all.
int ownership_rank(std::optional<config::DocumentKind> kind, bool canonical) {
  if (canonical) return 7;
  if (!kind) return 1;
  switch (*kind) {
    case config::DocumentKind::generated:
      return 6;
    case config::DocumentKind::reference:
      return 5;
    case config::DocumentKind::adr:
      return 4;
    case config::DocumentKind::howto:
      return 3;
    case config::DocumentKind::readme:
      return 2;
    default:
      return 1;
  }
}

// Frontmatter with any errors never declares canonical, even when it sets canonical to true.
bool declares_canonical(const md::Document& document) {
  const auto& frontmatter = document.frontmatter;
  return frontmatter && frontmatter->errors.empty() && frontmatter->canonical.value_or(false);
}

std::vector<DefinitionBlock> definition_blocks(const Document& doc) {
  std::vector<DefinitionBlock> out;
  if (doc.identifiers.empty()) return out;
  IdentifierIndex ids(doc);
  for (const Block& block : doc.blocks) {
    std::vector<std::string_view> keys;
    // Only outermost lists are units. A nested list's identifiers lie within its outer list's span
    // and are counted there. Tables at any depth are units.
    if (block.kind == BlockKind::list && !has_ancestor(doc, block, {BlockKind::list})) {
      keys = list_keys(doc, ids, block);
    } else if (block.kind == BlockKind::table) {
      keys = table_keys(doc, ids, block);
    } else {
      continue;
    }
    if (keys.empty()) continue;
    DefinitionBlock unit;
    unit.span = block.span;
    keep_first(keys);
    unit.keys = std::move(keys);
    // `identifiers` covers every identifier in the block's span and is sorted and distinct. `keys`
    // keeps first-occurrence order.
    ids.each_inside(block.span, [&](const md::Identifier& id) {
      unit.identifiers.push_back(id.text);
      return true;
    });
    make_distinct(unit.identifiers);
    out.push_back(std::move(unit));
  }
  return out;
}

// Each section's span is cut at its first child section's start, so the unit covers only the text
// before its subsections. Identifiers are assigned by their `section` index rather than by span.
// An index out of range is ignored.
std::vector<SectionUnit> section_units(const Document& doc) {
  std::vector<SectionUnit> out(doc.sections.size());
  for (std::size_t s = 0; s < doc.sections.size(); ++s) {
    const md::Section& section = doc.sections[s];
    out[s].span = section.span;
    if (!section.children.empty()) out[s].span.end = doc.sections[section.children.front()].span.start;
  }
  for (const md::Identifier& id : doc.identifiers) {
    if (id.section < out.size()) out[id.section].identifiers.push_back(id.text);
  }
  for (auto& unit : out) make_distinct(unit.identifiers);
  return out;
}

std::vector<std::string_view> document_identifiers(const Document& doc) {
  std::vector<std::string_view> out;
  out.reserve(doc.identifiers.size());
  for (const md::Identifier& id : doc.identifiers) out.push_back(id.text);
  make_distinct(out);
  return out;
}

// Images are left out, so only plain links can be trailing links.
TrailingLinks::TrailingLinks(const Document& document) : doc_(document) {
  for (std::uint32_t i = 0; i < doc_.links.size(); ++i) {
    if (!doc_.links[i].image) by_end_.push_back(i);
  }
  // By end; among equal ends the lower index last, so that a backward walk meets it first.
  std::sort(by_end_.begin(), by_end_.end(), [&](std::uint32_t a, std::uint32_t b) {
    const std::uint64_t ea = doc_.links[a].span.end, eb = doc_.links[b].span.end;
    return ea != eb ? ea < eb : a > b;
  });
}

// Example: in "See [x](y)." the tail after the link is "." and the link is returned. In "[x](y)
// and more" the tail holds letters and the result is nullopt.
std::optional<std::uint32_t> TrailingLinks::in(Span unit) const {
  // Walk back from the last link that ends inside the unit: the first one that also starts inside
  // it ends last. Links end before the unit starts from there on, so the walk stops.
  auto after = std::upper_bound(by_end_.begin(), by_end_.end(), unit.end,
                                [&](std::uint64_t end, std::uint32_t i) { return end < doc_.links[i].span.end; });
  std::optional<std::uint32_t> last;
  for (auto it = after; it != by_end_.begin();) {
    const md::RawLink& link = doc_.links[*--it];
    if (link.span.end < unit.start) break;
    if (inside(link.span, unit)) {
      last = *it;
      break;
    }
  }
  if (!last) return std::nullopt;
  // Only whitespace and sentence punctuation may follow the link up to the unit's end.
  std::string_view tail = slice(doc_, doc_.links[*last].span.end, unit.end);
  for (std::size_t i = 0; i < tail.size();) {
    auto d = unicode::decode(tail, i);
    if (!is_sentence_tail(d.code_point)) return std::nullopt;
    i += d.length;
  }
  return last;
}

namespace {

std::uint64_t count_alphanumeric(std::string_view text) {
  std::uint64_t letters = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto d = unicode::decode(text, i);
    if (unicode::is_alphanumeric(d.code_point)) ++letters;
    i += d.length;
  }
  return letters;
}

// "This crate is an internal component of ...", "This charter adheres to ...": a paragraph that
// describes the document or unit holding it. Every crate, charter or template says it of itself,
// so the copies have no single owner that the others could link to.
bool describes_its_own_unit(const Document& doc, const Block& paragraph) {
  // Only the first fragment of the paragraph decides: a first fragment that is not plain text
  // gives false, and so does a text fragment that does not match. Its trimmed start, cut to 40
  // bytes, is lowercased and tested for "this " or "these ", then a unit word, an optional "s",
  // and then a non-alphanumeric byte or the end. Example: "these crates are" matches. In "this
  // crateful" the word runs on and it does not match.
  static constexpr std::string_view kUnits[] = {
      "book",       "chapter", "charter",  "committee", "crate",    "directory",     "document", "election",
      "file",       "folder",  "group",    "guide",     "handbook", "library",       "module",   "package",
      "page",       "plugin",  "project",  "readme",    "repo",     "repository",    "section",  "sig",
      "subproject", "team",    "template", "ug",        "wg",       "working group", "workspace"};
  for (std::uint32_t s : paragraph.sentences()) {
    for (const md::Fragment& fragment : doc.sentences[s].fragments) {
      if (fragment.kind != md::FragmentKind::text) return false;
      std::string lead = unicode::ascii_lower(unicode::trim_start(fragment.text).substr(0, 40));
      for (std::string_view determiner : {"this ", "these "}) {
        if (!lead.starts_with(determiner)) continue;
        std::string_view rest = std::string_view(lead).substr(determiner.size());
        // The loop goes on after a failed prefix match: for "this repository", "repo" leaves
        // "sitory", which loses its "s" and still starts with a letter, and then "repository"
        // matches.
        for (std::string_view unit : kUnits) {
          if (!rest.starts_with(unit)) continue;
          std::string_view after = rest.substr(unit.size());
          if (after.starts_with("s")) after.remove_prefix(1);
          if (after.empty() || !unicode::is_ascii_alphanumeric(static_cast<unsigned char>(after.front()))) {
            return true;
          }
        }
      }
      return false;
    }
  }
  return false;
}

}  // namespace

// Only paragraphs outside lists, tables and blockquotes are considered. Their fragments are joined
// with single spaces, link destinations left out, and letters inside inline code are tallied
// apart.
std::vector<ParagraphText> standalone_paragraphs(const Document& doc, std::uint64_t min_chars) {
  std::vector<ParagraphText> out;
  for (const Block& block : doc.blocks) {
    if (block.kind != BlockKind::paragraph ||
        has_ancestor(doc, block, {BlockKind::list, BlockKind::table, BlockKind::blockquote})) {
      continue;
    }
    std::string text;
    std::uint64_t code_letters = 0;
    for (std::uint32_t s : block.sentences()) {
      for (const md::Fragment& fragment : doc.sentences[s].fragments) {
        if (fragment.kind == md::FragmentKind::link_destination) continue;
        if (fragment.kind == md::FragmentKind::inline_code) code_letters += count_alphanumeric(fragment.text);
        if (!text.empty()) text += ' ';
        text += fragment.text;
      }
    }
    const std::uint64_t letters = count_alphanumeric(text);
    // `min_chars` counts alphanumeric code points, not bytes.
    if (letters < min_chars) continue;
    // A command with at most a short caption: the code is the content, and every translation of
    // the page repeats it unchanged beside a caption in its own language.
    const std::uint64_t prose_letters = letters - code_letters;
    // Example with min_chars 40 and 100 code letters: 20 prose letters are skipped, but 50 are
    // kept even though code still dominates.
    if (prose_letters < code_letters && prose_letters < min_chars) continue;
    if (describes_its_own_unit(doc, block)) continue;

    std::string lowered = unicode::to_lower(text);
    ParagraphText paragraph;
    paragraph.span = block.span;
    paragraph.normalized.reserve(lowered.size());
    // Whitespace runs collapse to one space. No space is emitted at the start, and one is emitted
    // only before a later non-space, so the result carries no leading or trailing space.
    bool space = false;
    for (std::size_t i = 0; i < lowered.size();) {
      auto d = unicode::decode(lowered, i);
      if (unicode::is_white_space(d.code_point)) {
        space = true;
      } else {
        if (space && !paragraph.normalized.empty()) paragraph.normalized += ' ';
        space = false;
        paragraph.normalized.append(lowered, i, d.length);
      }
      i += d.length;
    }
    out.push_back(std::move(paragraph));
  }
  return out;
}

// Windows are `size` code points long and are byte views into `text`. The extra start at
// text.size() closes the last window. Example: "abcd" with size 2 gives "ab", "bc", "cd". A text
// of exactly `size` code points gives itself, and a shorter text or size 0 gives nothing.
std::vector<std::string_view> shingles(std::string_view text, std::uint64_t size) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); i += unicode::decode(text, i).length) starts.push_back(i);
  starts.push_back(text.size());
  std::vector<std::string_view> out;
  if (size == 0 || starts.size() <= size) return out;
  out.reserve(starts.size() - size);
  for (std::size_t i = 0; i + size < starts.size(); ++i) {
    out.push_back(text.substr(starts[i], starts[i + size] - starts[i]));
  }
  return out;
}

}  // namespace tovik::rules::cross_file
