/*
 * Tests parse_document by checking the Document it builds: the section tree and spans, block kinds
 * and nesting, frontmatter, links and reference definitions, identifiers, comments, language, very
 * deep nesting and long documents. Each test parses Markdown text with the local parse helper.
 * Spans are checked against the literal text with slice, so an offset error shows up as the wrong
 * substring.
 */
#include "md/convert.hpp"

#include <gtest/gtest.h>

namespace tovik::md {
namespace {

// Records a non-fatal failure when parsing fails, then moves the document out of the result.
Document parse(std::string text) {
  auto doc = parse_document(std::move(text));
  EXPECT_TRUE(doc.ok());
  return std::move(*doc);
}

// Spans are half-open byte ranges into doc.source, so {0, 4} over "Go `x`" reads "Go `".
std::string slice(const Document& doc, Span span) {
  return doc.source.substr(span.start, span.end - span.start);
}

// Even empty input gets one root section, of depth 0 over {0, 0} with no parent, and English as
// its language.
TEST(Convert, EmptyFile) {
  Document doc = parse("");
  ASSERT_EQ(doc.sections.size(), 1u);
  EXPECT_EQ(doc.sections[0].depth, 0);
  EXPECT_EQ(doc.sections[0].span, (Span{0, 0}));
  EXPECT_FALSE(doc.sections[0].parent.has_value());
  EXPECT_TRUE(doc.blocks.empty());
  EXPECT_TRUE(doc.sentences.empty());
  EXPECT_FALSE(doc.frontmatter.has_value());
  EXPECT_EQ(doc.language, Language::en);
}

TEST(Convert, SectionTreeAndSpans) {
  // Sections come in source order: 0 is the root, then One, Two, Three, Deep and Four.
  std::string text = "Intro.\n\n# One\n\n## Two\n\ntext\n\n## Three\n\n### Deep\n\n# Four\n";
  Document doc = parse(text);
  ASSERT_EQ(doc.sections.size(), 6u);
  // The root's children are the two depth-one headings, One (1) and Four (5). Deep (4) hangs under
  // Three (3).
  EXPECT_EQ(doc.sections[0].children, (std::vector<std::uint32_t>{1, 5}));
  EXPECT_EQ(doc.sections[1].children, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(doc.sections[2].parent, 1u);
  EXPECT_EQ(doc.sections[3].parent, 1u);
  EXPECT_EQ(doc.sections[4].parent, 3u);
  EXPECT_EQ(doc.sections[2].span.end, text.find("## Three"));  // a sibling closes it
  // A section ends where a heading of the same or lesser depth starts. So One and its descendant
  // Deep both close at "# Four".
  EXPECT_EQ(doc.sections[1].span.end, text.find("# Four"));
  EXPECT_EQ(doc.sections[4].span.end, text.find("# Four"));
  // The last section runs to the end of the text.
  EXPECT_EQ(doc.sections[5].span.end, text.size());
  EXPECT_EQ(doc.sections[2].heading, "Two");
  // heading holds only the text, while heading_span also covers the "##" marker.
  EXPECT_EQ(slice(doc, *doc.sections[2].heading_span), "## Two");
  // The intro paragraph belongs to the root; each heading block to its own section.
  EXPECT_EQ(doc.sections[0].blocks, (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(doc.blocks[1].kind, BlockKind::heading);
  EXPECT_EQ(doc.blocks[1].section, 1u);
}

TEST(Convert, SkippedLevelIsStillAChild) {
  // A depth-three heading directly under a depth-one heading takes it as parent and keeps depth 3.
  Document doc = parse("# A\n\n### C\n");
  ASSERT_EQ(doc.sections.size(), 3u);
  EXPECT_EQ(doc.sections[2].parent, 1u);
  EXPECT_EQ(doc.sections[2].depth, 3);
}

// A block is quoted when some enclosing block is a blockquote or footnote definition, however deep.
TEST(Convert, QuotedBlocks) {
  // Paragraphs a and b lie in a blockquote, c in a plain list, d in a blockquote inside a list
  // item, and e in a footnote definition.
  Document doc = parse("> - a\n>   - b\n\n- c\n\n  > d\n\n[^n]: e\n");
  std::string quoted;
  for (const Block& block : doc.blocks) {
    if (block.kind == BlockKind::paragraph) quoted += block.quoted ? "q" : "-";
  }
  EXPECT_EQ(quoted, "qq-qq");  // a, b, c, d, e

  // This builds 20000 nested "> " markers. The outermost blockquote has nothing enclosing it, so
  // it is not quoted, while the innermost paragraph is.
  std::string deep(20000 * 2, ' ');
  for (std::size_t i = 0; i < 20000; ++i) deep[2 * i] = '>';
  Document nested = parse(deep + "x\n");
  EXPECT_TRUE(nested.blocks.back().quoted);
  EXPECT_FALSE(nested.blocks.front().quoted);
}

TEST(Convert, BlocksNestingAndFields) {
  Document doc = parse(
      "- [x] done\n- plain\n\n> quoted\n\n```sh\nls\n```\n\n1. one\n\n<!-- c -->\n\n<div>x</div>\n\n---\n");
  std::vector<BlockKind> kinds;
  for (const auto& b : doc.blocks) kinds.push_back(b.kind);
  // Blocks are listed parent before children, in source order.
  EXPECT_EQ(kinds, (std::vector<BlockKind>{
                       BlockKind::list, BlockKind::list_item, BlockKind::paragraph, BlockKind::list_item,
                       BlockKind::paragraph, BlockKind::blockquote, BlockKind::paragraph, BlockKind::code,
                       BlockKind::list, BlockKind::list_item, BlockKind::paragraph, BlockKind::html_comment,
                       BlockKind::html, BlockKind::thematic_break}));
  // ordered and checked are set only on the kinds they describe. A paragraph has no ordered value,
  // and "- plain" has no checked value.
  EXPECT_EQ(doc.blocks[0].ordered, false);
  EXPECT_EQ(doc.blocks[8].ordered, true);
  EXPECT_EQ(doc.blocks[1].checked, true);
  EXPECT_EQ(doc.blocks[3].checked, std::nullopt);
  EXPECT_EQ(doc.blocks[2].ordered, std::nullopt);
  EXPECT_EQ(doc.blocks[7].code_language(), "sh");
  // The list's children are its items 1 and 3, and a top-level block has no parent.
  EXPECT_EQ(doc.blocks[0].children(), (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(doc.blocks[2].parent, 1u);
  EXPECT_FALSE(doc.blocks[0].parent.has_value());
  // The comment is both an html_comment block and a comments entry whose content excludes the
  // delimiters. The div adds no comment.
  ASSERT_EQ(doc.comments.size(), 1u);
  EXPECT_EQ(doc.comments[0].content, " c ");
}

TEST(Convert, FrontmatterIsNotABlock) {
  // A leading UTF-8 byte order mark still allows the fence. The frontmatter yields no block, so
  // the heading is block 0.
  Document doc = parse("\xEF\xBB\xBF---\nkind: howto\n---\n# T\n");
  ASSERT_TRUE(doc.frontmatter.has_value());
  EXPECT_EQ(doc.frontmatter->kind, "howto");
  EXPECT_TRUE(doc.frontmatter->errors.empty());
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_EQ(doc.blocks[0].kind, BlockKind::heading);

  // An unclosed fence still gives frontmatter, carrying an error. Input with no closing fence and
  // no key line gives none.
  Document unclosed = parse("---\ntitle: x\n");
  ASSERT_TRUE(unclosed.frontmatter.has_value());
  EXPECT_EQ(unclosed.frontmatter->errors.at(0).message, "YAML frontmatter has no closing fence");
  EXPECT_FALSE(parse("---\nJust prose.\n").frontmatter.has_value());
}

TEST(Convert, LinksAndReferenceDefinitions) {
  // "[ref]" and "[ REF ]" both match "[Ref]". "[c][missing]" has no definition and is not counted,
  // which leaves three links.
  std::string text =
      "See [a](x.md \"T\"), [b][Ref], ![img](p.png) and [c][missing].\n\n[ref]: first.md\n[ REF ]: "
      "second.md\n";
  Document doc = parse(text);
  ASSERT_EQ(doc.links.size(), 3u);
  EXPECT_EQ(doc.links[0].destination, "x.md");
  EXPECT_EQ(doc.links[0].title, "T");
  EXPECT_EQ(slice(doc, doc.links[0].destination_span), "x.md");
  EXPECT_FALSE(doc.links[0].reference.has_value());
  EXPECT_EQ(doc.links[1].destination, "first.md");  // the first definition wins
  EXPECT_EQ(doc.links[1].reference, "Ref");
  // A reference link's destination_span points into its definition line, not into the paragraph.
  EXPECT_EQ(slice(doc, doc.links[1].destination_span), "first.md");
  EXPECT_TRUE(doc.links[2].image);
  EXPECT_EQ(slice(doc, doc.links[2].span), "![img](p.png)");
}

TEST(Convert, HeadingTextLeavesOutDestinations) {
  // The heading text keeps link text and code contents but drops destinations and backticks.
  Document doc = parse("## See [guide](x.md) and `code`\n");
  ASSERT_EQ(doc.sections.size(), 2u);
  EXPECT_EQ(doc.sections[1].heading, "See guide and code");
}

TEST(Convert, Identifiers) {
  // Only some code spans become identifiers: "foo_bar()" and "---" are left out. The rest keep
  // source order.
  Document doc = parse("Use `std::fs`, `foo_bar()`, `---`, `a.b/c`, `$HOME` and `名前`.\n");
  std::vector<std::string> ids;
  for (const auto& id : doc.identifiers) ids.push_back(id.text);
  EXPECT_EQ(ids, (std::vector<std::string>{"std::fs", "a.b/c", "$HOME", "名前"}));
  EXPECT_EQ(doc.identifiers[0].block, 0u);
  EXPECT_EQ(slice(doc, doc.identifiers[0].span), "`std::fs`");
}

TEST(Convert, ImageOnlyDocument) {
  // The image's alt text becomes a link_text fragment, so an image-only document still has one
  // sentence.
  Document doc = parse("![A diagram](d.png)\n");
  ASSERT_EQ(doc.links.size(), 1u);
  EXPECT_TRUE(doc.links[0].image);
  ASSERT_EQ(doc.sentences.size(), 1u);
  bool alt = false;
  for (const auto& f : doc.sentences[0].fragments)
    alt |= f.kind == FragmentKind::link_text && f.text == "A diagram";
  EXPECT_TRUE(alt);
}

TEST(Convert, LanguageDeclaredOrDetected) {
  // A declared lang is used only when it is an exact code. "JA" is not, so the Chinese text
  // decides.
  EXPECT_EQ(parse("这是中文文档。还有一句。\n").language, Language::zh);
  EXPECT_EQ(parse("これは日本語です。\n").language, Language::ja);
  EXPECT_EQ(parse("---\nlang: ja\n---\nPlain English words here.\n").language, Language::ja);
  EXPECT_EQ(parse("---\nlang: JA\n---\n这是中文。\n").language, Language::zh);  // not an exact code
}

TEST(Convert, ScriptHidesComments) {
  // The comment inside the script element is not collected. Two adjacent comments on one line are
  // collected separately.
  Document doc = parse("<script>\n<!-- no -->\n</script>\n\n<!-- a --><!-- b -->\n");
  ASSERT_EQ(doc.comments.size(), 2u);
  EXPECT_EQ(doc.comments[0].content, " a ");
  EXPECT_EQ(doc.comments[1].content, " b ");
}

TEST(Convert, DeepNestingDoesNotExhaustTheStack) {
  // The input has 20000 nested blockquote markers, plus 5000 list items, each indented two spaces
  // deeper than the one before.
  std::string deep(20000, '>');
  deep += " text\n";
  std::string lists;
  for (int i = 0; i < 5000; ++i) lists += std::string(static_cast<std::size_t>(i) * 2, ' ') + "- item\n";
  EXPECT_FALSE(parse(deep).blocks.empty());
  EXPECT_FALSE(parse(lists).blocks.empty());
}

// The conversion gives back the tree's memory as it walks, so a long document must convert each of
// its parts exactly as the first: the records of every repeated piece are those of the first, shifted.
TEST(Convert, LongDocumentConvertsEveryPartAlike) {
  // Each piece uses [r][ref], but its definition appears only once, at the very end.
  const std::string piece =
      "## Part\n\nSee [a](x.md), `code` and [r][ref].\n\n| a | b |\n|---|---|\n| c | [d](y.md) |\n\n"
      "- item *em* ![i](p.png)\n  > quote <!-- c -->\n\n";
  constexpr std::uint32_t kPieces = 400;
  std::string text;
  for (std::uint32_t i = 0; i < kPieces; ++i) text += piece;
  text += "[ref]: r.md\n";
  const Document one = parse(piece + "[ref]: r.md\n");
  const Document doc = parse(text);
  const auto size = static_cast<std::uint32_t>(piece.size());
  auto shifted = [](Span span, std::uint32_t by) { return Span{span.start + by, span.end + by}; };

  // Here the single definition block is left out. The whole text has that one block plus each
  // piece's blocks; likewise there is one root plus one section per piece.
  const std::size_t blocks = one.blocks.size() - 1;  // the piece's blocks, without the definition
  ASSERT_EQ(doc.blocks.size(), blocks * kPieces + 1);
  ASSERT_EQ(doc.links.size(), (one.links.size()) * kPieces);
  ASSERT_EQ(doc.sentences.size(), one.sentences.size() * kPieces);
  ASSERT_EQ(doc.comments.size(), one.comments.size() * kPieces);
  ASSERT_EQ(doc.sections.size(), (one.sections.size() - 1) * kPieces + 1);
  // A step of 57 samples pieces 0, 57, ..., 399, so the last piece is included.
  for (std::uint32_t i = 0; i < kPieces; i += 57) {
    SCOPED_TRACE(i);
    for (std::size_t b = 0; b < blocks; ++b) {
      const Block& got = doc.blocks[i * blocks + b];
      EXPECT_EQ(got.kind, one.blocks[b].kind);
      EXPECT_EQ(got.span, shifted(one.blocks[b].span, i * size));
      EXPECT_EQ(got.sentences().size(), one.blocks[b].sentences().size());
    }
    for (std::size_t l = 0; l < one.links.size(); ++l) {
      const RawLink& got = doc.links[i * one.links.size() + l];
      EXPECT_EQ(got.destination, one.links[l].destination);
      EXPECT_EQ(got.span, shifted(one.links[l].span, i * size));
    }
    for (std::size_t n = 0; n < one.sentences.size(); ++n) {
      const Sentence& got = doc.sentences[i * one.sentences.size() + n];
      ASSERT_EQ(got.fragments.size(), one.sentences[n].fragments.size());
      for (std::size_t f = 0; f < got.fragments.size(); ++f) {
        const Fragment& want = one.sentences[n].fragments[f];
        EXPECT_EQ(got.fragments[f].text, want.text);
        // A reference's destination is the definition's, at the end of the document.
        const std::uint32_t by = want.span.start >= size ? (kPieces - 1) * size : i * size;
        EXPECT_EQ(got.fragments[f].span, shifted(want.span, by));
      }
    }
  }
}

}  // namespace
}  // namespace tovik::md
