// Builds small Documents for the section tests the way the conversion would: Markdown-like source
// is appended block by block, and prose blocks are cut into sentences by the real splitter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "md/document.hpp"
#include "md/prose.hpp"

namespace tovik::sections::testing {

// One inline piece of a prose block.
struct Inline {
  // prose() writes each piece by kind: inline_code inside backticks, link_text as
  // [text](destination), and any other kind as raw text.
  md::FragmentKind kind;
  std::string text;
  std::string destination;  // links only
};
// Only L fills destination; T and C leave it empty.
inline Inline T(std::string text) {
  return {md::FragmentKind::text, std::move(text), {}};
}
inline Inline C(std::string code) {
  return {md::FragmentKind::inline_code, std::move(code), {}};
}
inline Inline L(std::string label, std::string destination) {
  return {md::FragmentKind::link_text, std::move(label), std::move(destination)};
}

// Source text only ever grows at its end, so every span is a pair of offsets into the final
// doc_.source. Container spans are extended to the current end, which relies on blocks being added
// in document order.
class DocBuilder {
 public:
  // Section 0 is a root without a heading. It stays at the bottom of open_ because heading() never
  // pops the last entry, so blocks added before any heading belong to it.
  DocBuilder() {
    doc_.sections.push_back(md::Section{});
    open_.push_back(0);
  }

  // A heading opens a section (closing those at its level or deeper) and is its first block.
  std::uint32_t heading(int level, std::vector<Inline> pieces) {
    const std::uint64_t start = doc_.source.size();
    // Example: after ## A and ### B, a new ## heading closes B and then A, both ending at its
    // start; a #### heading would close nothing and nest under B.
    while (open_.size() > 1 && doc_.sections[open_.back()].depth >= level) {
      doc_.sections[open_.back()].span.end = start;
      open_.pop_back();
    }
    // The index is taken before push_back, so it is the new section's position in doc_.sections.
    auto index = static_cast<std::uint32_t>(doc_.sections.size());
    md::Section section;
    section.parent = open_.back();
    section.depth = static_cast<std::uint8_t>(level);
    doc_.sections[open_.back()].children.push_back(index);
    doc_.sections.push_back(section);
    open_.push_back(index);
    // The # marks and the space are written before prose() runs, and prose() gets the earlier
    // start, so the heading block span covers the marks while the fragments begin after them.
    doc_.source += std::string(static_cast<std::size_t>(level), '#') + " ";
    std::uint32_t block = prose(md::BlockKind::heading, pieces, std::nullopt, start);
    std::string text;
    // Heading text joins the fragment texts without link destinations, so L("a", "b") adds only a.
    for (const auto& f : last_fragments_) {
      if (f.kind != md::FragmentKind::link_destination) text += f.text;
    }
    doc_.sections[index].heading = text;
    doc_.sections[index].heading_span = doc_.blocks[block].span;
    doc_.sections[index].span.start = start;
    // The newline is appended after the block is added, so it lies outside the heading span but
    // inside the section's span.
    doc_.source += "\n";
    return block;
  }

  std::uint32_t paragraph(std::vector<Inline> pieces, std::optional<std::uint32_t> parent = std::nullopt) {
    std::uint32_t block = prose(md::BlockKind::paragraph, pieces, parent, doc_.source.size());
    // The blank line goes after add(), so the paragraph span ends at its last piece.
    doc_.source += "\n\n";
    return block;
  }

  std::uint32_t code(std::string language, std::string content,
                     std::optional<std::uint32_t> parent = std::nullopt) {
    std::uint64_t start = doc_.source.size();
    doc_.source += "```" + language + "\n" + content + "\n```";
    std::uint32_t block = add(md::BlockKind::code, start, parent);
    // An empty language leaves the block's code language unset.
    if (!language.empty()) doc_.blocks[block].set_code_language(language);
    doc_.source += "\n\n";
    return block;
  }

  // Containers: their span grows as children are added.
  std::uint32_t container(md::BlockKind kind, std::optional<std::uint32_t> parent = std::nullopt) {
    // The span starts empty at the current end; add() widens it whenever a descendant is added.
    return add(kind, doc_.source.size(), parent);
  }
  std::uint32_t list(bool ordered, std::optional<std::uint32_t> parent = std::nullopt) {
    std::uint32_t block = container(md::BlockKind::list, parent);
    doc_.blocks[block].ordered = ordered;
    return block;
  }
  std::uint32_t item(std::uint32_t list) {
    // The marker is written before the item is added, so the item span starts after "- ".
    doc_.source += "- ";
    return container(md::BlockKind::list_item, list);
  }
  std::uint32_t table() {
    std::uint64_t start = doc_.source.size();
    // The table text is fixed: one header cell, a delimiter row and one body row.
    doc_.source += "| a |\n| - |\n| 1 |";
    std::uint32_t block = add(md::BlockKind::table, start, std::nullopt);
    doc_.source += "\n\n";
    return block;
  }
  // No fragments or sentences are made for leaf text.
  std::uint32_t leaf(md::BlockKind kind, std::string text,
                     std::optional<std::uint32_t> parent = std::nullopt) {
    std::uint64_t start = doc_.source.size();
    doc_.source += text;
    std::uint32_t block = add(kind, start, parent);
    doc_.source += "\n\n";
    return block;
  }

  md::Document finish() {
    // Each section still open ends at the end of the source, and the root spans all of it.
    for (std::uint32_t s : open_) doc_.sections[s].span.end = doc_.source.size();
    doc_.sections[0].span = {0, doc_.source.size()};
    return doc_;
  }

 private:
  std::uint32_t add(md::BlockKind kind, std::uint64_t start, std::optional<std::uint32_t> parent) {
    // The block gets the innermost open section and is listed there even when nested in a
    // container, so a section's block list also holds nested blocks, in order of addition.
    auto index = static_cast<std::uint32_t>(doc_.blocks.size());
    md::Block block;
    block.kind = kind;
    block.span = {start, doc_.source.size()};
    block.section = open_.back();
    block.parent = parent;
    // Top-level blocks keep the default quoted value; nested ones take it from md::quoted_under on
    // the parent.
    if (parent) block.quoted = md::quoted_under(doc_.blocks[*parent]);
    doc_.sections[block.section].blocks.push_back(index);
    if (parent) doc_.blocks[*parent].children_list().push_back(index);
    doc_.blocks.push_back(block);
    // Every ancestor's end moves to the current end. Example: adding a paragraph to an item in a
    // list in a quote sets the ends of the item, the list and the quote to the paragraph's end.
    for (md::OptionalIndex p = parent; p; p = doc_.blocks[*p].parent) doc_.blocks[*p].span.end = doc_.source.size();
    return index;
  }

  std::uint32_t prose(md::BlockKind kind, const std::vector<Inline>& pieces,
                      std::optional<std::uint32_t> parent, std::uint64_t start) {
    // This is cleared for each prose block; heading() reads the fragments left here after the
    // call.
    last_fragments_.clear();
    for (const Inline& piece : pieces) {
      std::uint64_t at = doc_.source.size();
      if (piece.kind == md::FragmentKind::inline_code) {
        // The code fragment span includes both backticks, while its text is the code alone.
        doc_.source += "`" + piece.text + "`";
        last_fragments_.push_back(make(piece.kind, piece.text, at, doc_.source.size()));
      } else if (piece.kind == md::FragmentKind::link_text) {
        doc_.source += "[" + piece.text + "](" + piece.destination + ")";
        // The destination starts after "[", the label and "](": for "[ab](u)" written at 0 that is
        // 0 + 2 + 3 = 5, the offset of u.
        std::uint64_t dest = at + piece.text.size() + 3;
        last_fragments_.push_back(make(md::FragmentKind::link_destination, piece.destination, dest,
                                       dest + piece.destination.size()));
        // The label span skips the opening bracket. The destination fragment is pushed before the
        // label fragment.
        last_fragments_.push_back(make(piece.kind, piece.text, at + 1, at + 1 + piece.text.size()));
      } else {
        doc_.source += piece.text;
        last_fragments_.push_back(make(piece.kind, piece.text, at, doc_.source.size()));
      }
    }
    // The block is added only after all pieces are written, so its span covers them.
    std::uint32_t block = add(kind, start, parent);
    // A block's sentences are appended together, so the block refers to them as one contiguous
    // range given by its first index and its count.
    const auto first = static_cast<std::uint32_t>(doc_.sentences.size());
    for (auto& sentence : md::split_sentences(last_fragments_, block, std::nullopt))
      doc_.sentences.push_back(std::move(sentence));
    doc_.blocks[block].set_sentences(
        md::IndexRange(first, static_cast<std::uint32_t>(doc_.sentences.size() - first)));
    return block;
  }

  md::Fragment make(md::FragmentKind kind, const std::string& text, std::uint64_t start, std::uint64_t end) {
    return md::make_fragment(doc_.source, kind, text, {start, end});
  }

  md::Document doc_;
  // Stack of open section indices, with the root at the bottom and the innermost last.
  std::vector<std::uint32_t> open_;
  std::vector<md::Fragment> last_fragments_;
};

}  // namespace tovik::sections::testing
