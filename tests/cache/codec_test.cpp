// The binary form of Documents: exact layout, integer forms, round trips of real documents, and
// rejection of every malformed or hostile payload.
#include "cache/codec.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "documents.hpp"
#include "md/convert.hpp"

namespace tovik::cache {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string str(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

Bytes bytes_of(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One record of every kind, each field with its own value, so a field written out of place or
// in the wrong form shows in the bytes.
TEST(Codec, LayoutFollowsTheFieldOrderOfTheRecords) {
  md::Document doc;
  doc.source = "ab";
  doc.frontmatter = md::Frontmatter{{1, 2}, "r", "k", std::nullopt, true, {{"m", {3, 4}}}};
  doc.sections.push_back({7, {5}, 2, "h", md::Span{6, 7}, {8, 300}, {9}});
  md::Block cell;
  cell.kind = md::BlockKind::table_cell;
  cell.checked = false;
  cell.span = {10, 11};
  cell.section = 12;
  cell.set_sentences(md::IndexRange(13, 1));
  doc.blocks.push_back(cell);
  md::Block code;
  code.kind = md::BlockKind::code;
  code.span = {29, 30};
  code.section = 31;
  code.parent = 0;
  code.set_code_language(std::string("c"));
  doc.blocks.push_back(code);
  doc.sentences.push_back(
      {{14, 15},
       16,
       md::Language::ja,
       {{"t", md::FragmentKind::link_destination, {17, 18}, {{{0, 1}, {19, 70000}, false}}}}});
  doc.links.push_back({{20, 21}, "d", {22, 23}, std::nullopt, std::string("x"), true});
  doc.comments.push_back({{24, 25}, "c"});
  doc.identifiers.push_back({"i", {26, 4000000000}, 27, 28});
  doc.language = md::Language::zh;

  const Bytes expected = {
      2,  'a', 'b',                                       // source
      1,  1,   2,   1,   'r', 1,    1,    'k',  0,    1,  // frontmatter: span, raw, kind, lang,
      1,  1,   1,   'm', 3,   4,                          //   canonical, errors
      1,                                                  // sections
      1,  7,   1,   5,   2,   1,    1,    'h',  1,    6,   7,  8, 251, 0x2C, 0x01, 1,    9,
      2,  // blocks
      6,  10,  11,  12,  0,   0,    1,    13,   0,    1,   0,  0,  // a cell's sentences
      7,  29,  30,  31,  1,   0,    0,    0,    0,    0,   1,  1, 'c',  // a code block's language
      1,  // sentences
      14, 15,  16,  2,   1,   3,    1,    't',  17,   18,  1,  0, 1,   19,   252,  0x70, 0x11, 0x01, 0x00, 0,
      1,                                                                                 // links
      20, 21,  1,   'd', 22,  23,   0,    1,    1,    'x', 1,  1, 24,  25,   1,    'c',  // comments
      1,  1,   'i', 26,  252, 0x00, 0x28, 0x6B, 0xEE, 27,  28,                           // identifiers
      1,                                                                                 // language
  };
  auto payload = encode_document(doc);
  ASSERT_TRUE(payload.ok()) << payload.error();
  EXPECT_EQ(bytes_of(*payload), expected);
  auto decoded = decode_document(*payload);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(*decoded, doc);
}

// The smallest document: an empty source and an empty root section whose span ends at `end`
// (written as the given bytes), with a section depth byte of `depth`.
Bytes minimal(const Bytes& end = {0}, std::uint8_t depth = 0) {
  return cat({{0, 0, 1, 0, 0, depth, 0, 0, 0}, end, {0, 0, 0, 0, 0, 0, 0}});
}

TEST(Codec, IntegersTakeTheirShortestForm) {
  struct Case {
    std::uint64_t value;
    Bytes form;
  };
  for (const Case& c : std::vector<Case>{
           {0, {0}},
           {250, {250}},
           {251, {251, 251, 0}},
           {65535, {251, 0xFF, 0xFF}},
           {65536, {252, 0, 0, 1, 0}},
           {4294967295, {252, 0xFF, 0xFF, 0xFF, 0xFF}},
       }) {
    md::Document doc;
    doc.sections.emplace_back();
    doc.sections[0].span.end = c.value;
    auto payload = encode_document(doc);
    ASSERT_TRUE(payload.ok());
    EXPECT_EQ(bytes_of(*payload), minimal(c.form)) << c.value;
    auto decoded = decode_document(str(minimal(c.form)));
    ASSERT_TRUE(decoded.ok()) << c.value << ": " << decoded.error();
    EXPECT_EQ(decoded->sections[0].span.end, c.value);
  }
}

TEST(Codec, DecodesAcceptedEdgeValues) {
  // The depth is a plain byte: 251 there is a value, not the marker of a longer integer.
  auto deep = decode_document(str(minimal({0}, 251)));
  ASSERT_TRUE(deep.ok()) << deep.error();
  EXPECT_EQ(deep->sections[0].depth, 251);

  // The largest 32-bit index still fits an index field.
  Bytes widest = cat({{0, 0, 1, 1, 252, 0xFF, 0xFF, 0xFF, 0xFF}, Bytes(13, 0)});
  auto parent = decode_document(str(widest));
  ASSERT_TRUE(parent.ok()) << parent.error();
  EXPECT_EQ(parent->sections[0].parent, std::numeric_limits<std::uint32_t>::max());
}

TEST(Codec, RejectsMalformedAndHostilePayloads) {
  const Bytes empty = minimal();
  const Bytes tail = {0, 0, 0, 0, 0, 0};  // empty blocks, sentences, links, comments, identifiers; en
  struct Case {
    const char* name;
    Bytes payload;
  };
  const std::vector<Case> cases = {
      {"empty payload", {}},
      {"128-bit integer", minimal({254, 0, 0})},
      {"reserved integer marker", minimal({255})},
      {"250 in two bytes", minimal({251, 250, 0})},
      {"65535 in four bytes", minimal({252, 0xFF, 0xFF, 0, 0})},
      {"2^32-1 in eight bytes", minimal({253, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})},
      {"truncated long integer", {0, 0, 1, 0, 0, 0, 0, 0, 0, 253, 1, 2}},
      // Offsets are 32-bit: no source they point into can be larger.
      {"offset of 2^32", minimal({253, 0, 0, 0, 0, 1, 0, 0, 0})},
      {"offset of 2^64-1", minimal({253, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"index wider than 32 bits",
       cat({{0, 0, 1, 1, 253, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, tail})},
      {"optional marker 2", cat({{0, 0, 1, 0, 0, 0, 2}, {0, 0, 0, 0}, tail})},
      {"boolean 2", cat({{0, 1, 0, 0, 0, 0, 0, 1, 2, 0, 0}, minimal()}) /* canonical = 2 */},
      {"language out of range", cat({{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 3}})},
      {"block kind out of range", cat({{0, 0, 0, 1, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}})},
      // A block holds child blocks, sentences or a code language, and its sentences follow each other.
      {"block holding sentences and a code language",
       cat({{0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 'c'}, {0, 0, 0, 0, 0}})},
      {"block holding children and sentences",
       cat({{0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}})},
      {"block sentences that skip one", cat({{0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0}, {0, 0, 0, 0, 0}})},
      {"block sentence index 2^32-1",
       cat({{0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 252, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}, {0, 0, 0, 0, 0}})},
      {"block parent 2^32-1",
       cat({{0, 0, 0, 1, 1, 0, 0, 0, 1, 252, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}})},
      {"fragment kind out of range", cat({{0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 4, 0, 0, 0, 0}, {0, 0, 0, 0}})},
      {"source not UTF-8", cat({{1, 0xFF}, Bytes(empty.begin() + 1, empty.end())})},
      {"heading not UTF-8", cat({{0, 0, 1, 0, 0, 0, 1, 2, 0xC3, 0x28, 0, 0, 0, 0}, tail})},
      {"byte left over", cat({minimal(), {0}})},
      {"string claiming a gigabyte", cat({{252, 0, 0, 0, 0x40, 'a', 'b'}, minimal()})},
      {"sections claiming 2^64-1", {0, 0, 253, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}},
      {"sections claiming more than the bytes hold", cat({{0, 0, 3}, Bytes(16, 0)})},
      {"children claiming 4 billion", cat({{0, 0, 1, 0, 252, 0xFF, 0xFF, 0xFF, 0xFF}, Bytes(20, 0)})},
      {"fragments claiming a million",
       cat({{0, 0, 0, 0, 1, 0, 0, 0, 0, 252, 0x40, 0x42, 0x0F, 0x00}, Bytes(40, 0)})},
  };
  for (const auto& c : cases) {
    auto decoded = decode_document(str(c.payload));
    EXPECT_FALSE(decoded.ok()) << c.name;
  }
  // Every truncation of a valid payload fails too.
  const Bytes whole = minimal({251, 0x2C, 0x01});
  ASSERT_TRUE(decode_document(str(whole)).ok());
  for (std::size_t n = 0; n < whole.size(); ++n)
    EXPECT_FALSE(decode_document(str(Bytes(whole.begin(), whole.begin() + n))).ok()) << n;
}

TEST(Codec, RefusesToEncodeTextThatIsNotUtf8) {
  md::Document doc;
  doc.sections.emplace_back();
  doc.blocks.push_back({});
  doc.blocks[0].set_code_language(std::string("\xff"));
  EXPECT_FALSE(encode_document(doc).ok());
}

TEST(Codec, PiecesMakeTheSamePayloadAndStopWhenRefused) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "## Part " + std::to_string(i) + "\n\nSee `value_" + std::to_string(i) + "` here.\n\n";
  auto doc = md::parse_document(text);
  ASSERT_TRUE(doc.ok());
  auto whole = encode_document(*doc);
  ASSERT_TRUE(whole.ok());
  ASSERT_GT(whole->size(), 3u * 64 * 1024);  // several pieces
  std::string joined;
  std::size_t pieces = 0;
  EXPECT_TRUE(encode_document_in_pieces(*doc, [&](std::string_view piece) {
    joined += piece;
    ++pieces;
    return true;
  }));
  EXPECT_EQ(joined, *whole);
  EXPECT_GT(pieces, 3u);

  std::size_t offered = 0;
  EXPECT_FALSE(encode_document_in_pieces(*doc, [&](std::string_view) { return ++offered < 2; }));
  EXPECT_EQ(offered, 2u);  // nothing more after the refusal

  md::Document bad;
  bad.sections.emplace_back();
  bad.blocks.push_back({});
  bad.blocks[0].set_code_language(std::string("\xff"));
  EXPECT_FALSE(encode_document_in_pieces(bad, [](std::string_view) {
    ADD_FAILURE() << "no piece of a document that cannot be encoded";
    return true;
  }));
}

TEST(Codec, RoundTripsEveryExampleAndFixture) {
  std::size_t count = 0;
  for (const auto& [name, text] : example_and_fixture_texts()) {
    auto doc = md::parse_document(text);
    ASSERT_TRUE(doc.ok()) << name;
    auto payload = encode_document(*doc);
    ASSERT_TRUE(payload.ok()) << name << ": " << payload.error();
    auto decoded = decode_document(*payload);
    ASSERT_TRUE(decoded.ok()) << name << ": " << decoded.error();
    EXPECT_EQ(*decoded, *doc) << name;
    // Given the text it must hold, the decoder gives the same document, and fails for any other.
    auto expected = decode_document(*payload, text);
    ASSERT_TRUE(expected.ok()) << name << ": " << expected.error();
    EXPECT_EQ(*expected, *doc) << name;
    EXPECT_FALSE(decode_document(*payload, text + " ").ok()) << name;
    ++count;
  }
  EXPECT_GT(count, 700u);
}

}  // namespace
}  // namespace tovik::cache
