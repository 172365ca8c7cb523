// Fragment texts that view their document's source: which texts view and which own their bytes,
// and that copies, moves and decoded cache entries keep every view pointing into their own source.
#include "md/fragment_text.hpp"

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "cache/codec.hpp"
#include "md/convert.hpp"
#include "md/document.hpp"
#include "md/mapping.hpp"

namespace tovik::md {
namespace {

Document parsed(std::string source) {
  auto doc = parse_document(std::move(source));
  EXPECT_TRUE(doc.ok());
  return doc.ok() ? std::move(*doc) : Document{};
}

bool inside(const FragmentText& text, const std::string& source) {
  return text.data() >= source.data() && text.data() + text.size() <= source.data() + source.size();
}

// Every view of `doc` lies in its own source and reads the bytes its mapping names.
void expect_views_in_own_source(const Document& doc) {
  for (const auto& sentence : doc.sentences) {
    for (const auto& f : sentence.fragments) {
      if (!f.text.is_view()) continue;
      EXPECT_TRUE(inside(f.text, doc.source)) << f.text;
      ASSERT_EQ(f.mapping.size(), 1u);
      const SourceSegment& seg = f.mapping.front();
      EXPECT_EQ(f.text,
                std::string_view(doc.source).substr(seg.source.start, seg.source.end - seg.source.start));
    }
  }
}

const char* kText =
    "# Title\n\nPlain words in `code` and a [link](a.md). Caf&eacute; is decoded.\n\n"
    "Joined across\nlines here.\n";

TEST(FragmentText, SourceSlicesViewAndDecodedTextsOwn) {
  Document doc = parsed(kText);
  int views = 0, owned = 0;
  for (const auto& sentence : doc.sentences) {
    for (const auto& f : sentence.fragments) {
      if (f.text.empty()) continue;
      (f.text.is_view() ? views : owned)++;
      if (f.text.find("Caf\xC3\xA9") != std::string_view::npos) {
        EXPECT_FALSE(f.text.is_view()) << f.text;
      }
    }
  }
  EXPECT_GT(views, 3);
  EXPECT_GE(owned, 1);  // the decoded character reference, and the joined lines
  expect_views_in_own_source(doc);
}

TEST(FragmentText, CopiesAndMovesPointIntoTheirOwnSource) {
  // Short sources sit inside the string object itself and move with it; long ones on the heap.
  for (std::string text : {std::string("Go `x` now."), std::string(kText)}) {
    auto original = std::make_unique<Document>(parsed(text));
    Document copy = *original;
    Document assigned;
    assigned = *original;
    original.reset();  // the copies must not read the original's bytes
    EXPECT_EQ(copy, parsed(text));
    EXPECT_EQ(assigned, parsed(text));
    expect_views_in_own_source(copy);
    expect_views_in_own_source(assigned);

    Document moved = std::move(copy);
    expect_views_in_own_source(moved);
    Document move_assigned;
    move_assigned = std::move(moved);
    expect_views_in_own_source(move_assigned);
    EXPECT_EQ(move_assigned, parsed(text));
  }
}

TEST(FragmentText, CutsKeepTheStorageOfTheirFragment) {
  const std::string source = "Go &amp; stop. Then go.";
  Fragment viewed = make_fragment(source, FragmentKind::text, "Then go.", {15, 23}, true);
  ASSERT_TRUE(viewed.text.is_view());
  Fragment piece = cut_fragment(viewed, 5, 8);
  EXPECT_TRUE(piece.text.is_view());
  EXPECT_EQ(piece.text, "go.");
  EXPECT_EQ(piece.text.data(), source.data() + 20);

  // A decoded text is never a slice, and owned texts stay owned when cut or copied.
  auto decoded =
      std::make_unique<Fragment>(make_fragment(source, FragmentKind::text, "Go & stop.", {0, 14}, true));
  EXPECT_FALSE(decoded->text.is_view());
  Fragment head = cut_fragment(*decoded, 0, 4);
  Fragment copy = *decoded;
  decoded.reset();
  EXPECT_EQ(head.text, "Go &");
  EXPECT_EQ(copy.text, "Go & stop.");

  // Without `view_source` every text is a copy.
  EXPECT_FALSE(make_fragment(source, FragmentKind::text, "Then go.", {15, 23}).text.is_view());
}

TEST(FragmentText, DecodedEntriesViewTheirSourceToo) {
  Document doc = parsed(kText);
  auto payload = cache::encode_document(doc);
  ASSERT_TRUE(payload.ok());
  auto decoded = cache::decode_document(*payload);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(*decoded, doc);
  int views = 0;
  for (const auto& sentence : decoded->sentences) {
    for (const auto& f : sentence.fragments) views += f.text.is_view();
  }
  EXPECT_GT(views, 3);
  expect_views_in_own_source(*decoded);
}

}  // namespace
}  // namespace tovik::md
