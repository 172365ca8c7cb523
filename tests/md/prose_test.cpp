// Block text, sentence splitting, language detection and masked text views.
#include "md/prose.hpp"

#include <gtest/gtest.h>

#include "md/convert.hpp"

namespace tovik::md {
namespace {

// Builds the fragments of one block from a source and the pieces of it the inline walk would
// report: (kind, text, source range).
struct Piece {
  FragmentKind kind;
  std::string text;
  // Byte range of the piece in the source, which can be longer than the text: "A & " covers {0, 8}
  // because the source holds "&amp;", and inline code "b" covers the backticks as {2, 5}.
  Span range;
};

// Pieces are made into fragments in the order given, so a test lists a link's destination before
// its label exactly as it wants the block to hold them.
std::vector<Fragment> fragments_of(std::string_view source, const std::vector<Piece>& pieces) {
  std::vector<Fragment> out;
  for (const auto& p : pieces) out.push_back(make_fragment(source, p.kind, p.text, p.range));
  return out;
}

// A paragraph made of a single text node covering the whole source.
std::vector<Fragment> plain(std::string_view source) {
  // One text fragment whose text is the source and whose range is {0, size}, so view offsets and
  // source offsets coincide in the tests that use it.
  return fragments_of(source, {{FragmentKind::text, std::string(source), {0, source.size()}}});
}

// Reads a sentence as a user would: fragment texts joined in order with link destinations dropped,
// so a link reads as its label and inline code as its text without backticks ("Call a. b now.").
std::vector<std::string> texts(const std::vector<Sentence>& sentences) {
  std::vector<std::string> out;
  for (const auto& s : sentences) {
    std::string text;
    for (const auto& f : s.fragments) {
      if (f.kind != FragmentKind::link_destination) text += f.text;
    }
    out.push_back(text);
  }
  return out;
}

using Strings = std::vector<std::string>;

TEST(SplitSentences, BoundariesInPlainText) {
  struct Case {
    std::string source;
    Strings expected;
  };
  // "2.1" and "x.y" stay whole because no blank follows the dot, while "。", "！" and "？" end a
  // sentence with no blank after them; "?!" and "..." stay with their sentence; "e.g." is split
  // like any word; ";" and ":" never end one; U+3000, U+1680 and a newline count as blanks; blank
  // or empty input gives no sentence.
  const Case cases[] = {
      {"Run it. Then stop.", {"Run it.", "Then stop."}},
      {"Version 2.1 is out", {"Version 2.1 is out"}},
      {"完成了。下一步", {"完成了。", "下一步"}},
      {"好！真的？是", {"好！", "真的？", "是"}},
      {"Really?! Yes!", {"Really?!", "Yes!"}},
      {"e.g. foo", {"e.g.", "foo"}},
      {"Wait... what; no: yes", {"Wait...", "what; no: yes"}},
      {"Done.\u3000Next.\u1680Last", {"Done.", "Next.", "Last"}},
      {"End.\nStart", {"End.", "Start"}},
      {"  padded .  ", {"padded ."}},
      {"x.y", {"x.y"}},
      {"   ", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // Block index 0 and no declared language, so every sentence's language is detected.
    EXPECT_EQ(texts(split_sentences(plain(c.source), 0, std::nullopt)), c.expected) << c.source;
  }
}

// "Go &amp; stop." is 14 source bytes, so the first span is {0, 14}; the two blanks at 14 and 15
// are trimmed and "Then run." takes 16..25. The block index 3 is copied onto each sentence.
TEST(SplitSentences, SpansAreSourceRangesOfTheTrimmedText) {
  std::string source = "Go &amp; stop.  Then run.";
  auto sentences = split_sentences(plain(source), 3, std::nullopt);
  ASSERT_EQ(sentences.size(), 2u);
  EXPECT_EQ(sentences[0].span, (Span{0, 14}));
  EXPECT_EQ(sentences[1].span, (Span{16, 25}));
  EXPECT_EQ(sentences[0].block, 3u);
  EXPECT_EQ(sentences[1].fragments[0].text, "Then run.");
  // The cut fragment keeps one segment mapping its 9 text bytes onto source 16..25.
  EXPECT_EQ(sentences[1].fragments[0].mapping, (std::vector<SourceSegment>{{{0, 9}, {16, 25}, true}}));
}

TEST(SplitSentences, InlineCodeNeverEndsASentenceButItsNeighbourCountsAsFollowing) {
  // "Call `a. b` now. Done."  and  "Stop.`x` here"
  std::string source = "Call `a. b` now. Done. Stop.`x` here";
  // The code span "a. b" contains a dot and a blank but is never split; after "Stop." the code
  // span is the following character, so no boundary falls there and "Stop.x here" stays one
  // sentence.
  auto fragments = fragments_of(source, {{FragmentKind::text, "Call ", {0, 5}},
                                         {FragmentKind::inline_code, "a. b", {5, 11}},
                                         {FragmentKind::text, " now. Done. Stop.", {11, 28}},
                                         {FragmentKind::inline_code, "x", {28, 31}},
                                         {FragmentKind::text, " here", {31, 36}}});
  auto sentences = split_sentences(fragments, 0, std::nullopt);
  EXPECT_EQ(texts(sentences), (Strings{"Call a. b now.", "Done.", "Stop.x here"}));
  ASSERT_EQ(sentences[0].fragments.size(), 3u);
  EXPECT_EQ(sentences[0].fragments[1].kind, FragmentKind::inline_code);
  // "Call " (5) plus "`a. b`" (6) plus " now." (5) gives the span {0, 16}.
  EXPECT_EQ(sentences[0].span, (Span{0, 16}));
}

TEST(SplitSentences, TerminatorAtTheEndOfALinkLabel) {
  std::string source = "Read [the guide.](g.md) Next.";
  // The label "the guide." ends the first sentence; its fragments are "Read ", the destination and
  // the label, the order the pieces were given in.
  auto fragments = fragments_of(source, {{FragmentKind::text, "Read ", {0, 5}},
                                         {FragmentKind::link_destination, "g.md", {18, 22}},
                                         {FragmentKind::link_text, "the guide.", {6, 16}},
                                         {FragmentKind::text, " Next.", {23, 29}}});
  auto sentences = split_sentences(fragments, 0, std::nullopt);
  ASSERT_EQ(sentences.size(), 2u);
  ASSERT_EQ(sentences[0].fragments.size(), 3u);
  EXPECT_EQ(sentences[0].fragments[1].kind, FragmentKind::link_destination);
  // The destination is left out of the span.
  EXPECT_EQ(sentences[0].span, (Span{0, 16}));
  EXPECT_EQ(texts(sentences), (Strings{"Read the guide.", "Next."}));
  EXPECT_EQ(sentences[1].span, (Span{24, 29}));
}

TEST(SplitSentences, DestinationFollowsTheSentenceItsLinkStartsIn) {
  // The label begins with a blank, so the link starts before the second sentence's trimmed text.
  std::string source = "One. [ two](t.md) three.";
  // The label " two" starts at 6, inside the second sentence's stretch even though its trimmed
  // text starts at 7, so the destination goes with the second sentence and "One." keeps a single
  // fragment.
  auto fragments = fragments_of(source, {{FragmentKind::text, "One. ", {0, 5}},
                                         {FragmentKind::link_destination, "t.md", {12, 16}},
                                         {FragmentKind::link_text, " two", {6, 10}},
                                         {FragmentKind::text, " three.", {17, 24}}});
  auto sentences = split_sentences(fragments, 0, std::nullopt);
  ASSERT_EQ(sentences.size(), 2u);
  EXPECT_EQ(sentences[0].fragments.size(), 1u);
  ASSERT_EQ(sentences[1].fragments.size(), 3u);
  EXPECT_EQ(sentences[1].fragments[0].kind, FragmentKind::link_destination);
  EXPECT_EQ(sentences[1].fragments[1].text, "two");
  // Span starts at 7, the "t" of "two", and ends at 24, the end of " three.".
  EXPECT_EQ(sentences[1].span, (Span{7, 24}));
}

TEST(SplitSentences, ParagraphOfOneLink) {
  std::string source = "[Guide](g.md)";
  // A paragraph with only a link still gives one sentence; its span {1, 6} is the label, excluding
  // the brackets and the destination.
  auto fragments = fragments_of(source, {{FragmentKind::link_destination, "g.md", {8, 12}},
                                         {FragmentKind::link_text, "Guide", {1, 6}}});
  auto sentences = split_sentences(fragments, 0, std::nullopt);
  ASSERT_EQ(sentences.size(), 1u);
  ASSERT_EQ(sentences[0].fragments.size(), 2u);
  EXPECT_EQ(sentences[0].fragments[0].kind, FragmentKind::link_destination);
  EXPECT_EQ(sentences[0].fragments[1].kind, FragmentKind::link_text);
  EXPECT_EQ(sentences[0].span, (Span{1, 6}));
}

TEST(SplitSentences, BlankBlockWithALinkKeepsOneSentence) {
  std::string source = "![](a.png) [](b.md)";
  // Both labels are empty and the text between them is a blank, so no sentence has visible words;
  // the block still yields one sentence holding all five fragments.
  auto fragments = fragments_of(source, {{FragmentKind::link_destination, "a.png", {4, 9}},
                                         {FragmentKind::link_text, "", {0, 10}},
                                         {FragmentKind::text, " ", {10, 11}},
                                         {FragmentKind::link_destination, "b.md", {14, 18}},
                                         {FragmentKind::link_text, "", {11, 19}}});
  auto sentences = split_sentences(fragments, 2, std::nullopt);
  ASSERT_EQ(sentences.size(), 1u);
  EXPECT_EQ(sentences[0].fragments.size(), 5u);
  // The span is {0, 10}, the range of the first empty label, and the language falls back to
  // English as for empty text.
  EXPECT_EQ(sentences[0].span, (Span{0, 10}));
  EXPECT_EQ(sentences[0].language, Language::en);

  // Without a link a blank block has no sentence.
  EXPECT_TRUE(split_sentences(plain(" \t"), 0, std::nullopt).empty());
}

// The overload that takes the fragments moves whole ones into the sentences (and hands the list
// itself to a sentence that keeps every fragment uncut); the sentences must be those made by reading.
TEST(SplitSentences, TakingTheFragmentsGivesTheSentencesOfReadingThem) {
  // Each block below is read through the span overload and taken through the moving overload; the
  // two results must compare equal.
  const std::string source = "Call `a. b` now. Done. [ two](t.md) three![](i.png)";
  const std::vector<std::vector<Piece>> blocks = {
      // One sentence of every fragment uncut: the list is handed over whole.
      {{FragmentKind::text, "Call ", {0, 5}}, {FragmentKind::inline_code, "a. b", {5, 11}}},
      // Cut fragments, destinations and empty labels across three sentences.
      {{FragmentKind::text, "Call ", {0, 5}},
       {FragmentKind::inline_code, "a. b", {5, 11}},
       {FragmentKind::text, " now. Done. ", {11, 23}},
       {FragmentKind::link_destination, "t.md", {30, 34}},
       {FragmentKind::link_text, " two", {24, 28}},
       {FragmentKind::text, " three!", {35, 42}},
       {FragmentKind::link_destination, "i.png", {45, 50}},
       {FragmentKind::link_text, "", {42, 51}}},
      // Blank text around a link: the one sentence of all fragments.
      {{FragmentKind::link_destination, "i.png", {45, 50}}, {FragmentKind::link_text, "", {42, 51}}},
      // A trailing blank fragment stays out, so the list is not handed over.
      {{FragmentKind::text, "Done.", {17, 22}}, {FragmentKind::text, " ", {22, 23}}},
  };
  for (const auto& pieces : blocks) {
    std::vector<Fragment> fragments;
    for (const auto& p : pieces) fragments.push_back(make_fragment(source, p.kind, p.text, p.range, true));
    // Reading leaves the fragments in place; the copy on the next line is what the moving overload
    // consumes.
    const std::vector<Sentence> read = split_sentences(std::span<const Fragment>(fragments), 1, std::nullopt);
    std::vector<Fragment> taken = fragments;
    EXPECT_EQ(split_sentences(std::move(taken), 1, std::nullopt), read) << pieces.size() << " fragments";
    // Every block, including the one of blank text around a link, yields at least one sentence,
    // which the front() calls below rely on.
    ASSERT_FALSE(read.empty());
    // Texts that view the source still view it after the move.
    EXPECT_TRUE(read.front().fragments.front().text.is_view());
  }
}

TEST(SplitSentences, LineBreakSeparatesSentences) {
  std::string source = "Stop!  \nGo";
  // The hard break is a "\n" fragment whose range {5, 8} covers the two blanks and the newline; it
  // splits the sentences after "Stop!".
  auto fragments = fragments_of(source, {{FragmentKind::text, "Stop!", {0, 5}},
                                         {FragmentKind::text, "\n", {5, 8}},
                                         {FragmentKind::text, "Go", {8, 10}}});
  EXPECT_EQ(texts(split_sentences(fragments, 0, std::nullopt)), (Strings{"Stop!", "Go"}));
}

TEST(SplitSentences, LanguageIsDeclaredOrDetectedPerSentence) {
  std::string source = "This is English. 这是中文。これは日本語です。";
  // Per sentence: Latin words give English, Han alone gives Chinese, and kana with Han gives
  // Japanese.
  auto detected = split_sentences(plain(source), 0, std::nullopt);
  ASSERT_EQ(detected.size(), 3u);
  EXPECT_EQ(detected[0].language, Language::en);
  EXPECT_EQ(detected[1].language, Language::zh);
  EXPECT_EQ(detected[2].language, Language::ja);
  // A declared language is put on every sentence instead of detecting.
  for (const auto& s : split_sentences(plain(source), 0, Language::zh)) EXPECT_EQ(s.language, Language::zh);
}

TEST(DetectLanguage, CountsWordsAgainstKanaAndHan) {
  struct Case {
    std::string_view text;
    Language expected;
  };
  const Case cases[] = {
      {"", Language::en},
      {"word 中文字", Language::zh},
      {"word 中文字か", Language::ja},
      {"two words 中", Language::en},
      {"a 中", Language::en},  // a tie goes to English
      {"カタカナ", Language::ja},
      {"ｶﾀｶﾅ", Language::ja},  // half-width katakana
      {"\U00020000\U000323AF", Language::zh},
      {"\u3400\u4DBF x", Language::zh},
      {"abc123def 中文字", Language::zh},  // a digit splits a run: two words against three
      {"naïve 中文", Language::en},        // ï splits a run: two words
      {"한국어 텍스트", Language::en},     // Hangul counts for nothing
  };
  // The text is streamed on failure so the failing case can be found.
  for (const auto& c : cases) EXPECT_EQ(detect_language(c.text), c.expected) << c.text;
}

// A sentence built by hand from its source, for the view tests.
Sentence sentence_of(std::string_view source, const std::vector<Piece>& pieces) {
  // Only the fragments are filled; span, block and language keep their defaults, which the view
  // functions are not asked about.
  Sentence s;
  s.fragments = fragments_of(source, pieces);
  return s;
}

TEST(SentenceViews, InlineCodeSplitsOrJoinsViews) {
  std::string source = "Run `make` now, [see](x.md) it";
  Sentence s = sentence_of(source, {{FragmentKind::text, "Run ", {0, 4}},
                                    {FragmentKind::inline_code, "make", {4, 10}},
                                    {FragmentKind::text, " now, ", {10, 16}},
                                    {FragmentKind::link_destination, "x.md", {22, 26}},
                                    {FragmentKind::link_text, "see", {17, 20}},
                                    {FragmentKind::text, " it", {27, 30}}});
  // With false the code span ends the first view and starts the next, and the destination adds no
  // text: "Run " and " now, see it".
  auto split = sentence_views(s, false);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].text, "Run ");
  EXPECT_EQ(split[1].text, " now, see it");
  ASSERT_EQ(split[1].pieces.size(), 3u);
  // The second piece of the second view is the label "see", s.fragments[4], starting at offset 6
  // after " now, ".
  EXPECT_EQ(split[1].pieces[1].fragment, &s.fragments[4]);
  EXPECT_EQ(split[1].pieces[1].offset, 6u);

  // With true the code is joined in with one blank on each side: "Run " + " make " + " now, see
  // it", so the label piece moves to offset 5 and "make" sits at 5..9, mapping to its source bytes
  // inside the backticks.
  auto joined = sentence_views(s, true);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].text, "Run  make  now, see it");
  EXPECT_EQ(joined[0].pieces[1].offset, 5u);
  EXPECT_EQ(view_span(joined[0], 5, 9), (Span{5, 9}));  // "make" inside its backticks
}

TEST(SentenceViews, ViewsWithoutFragmentsAreLeftOut) {
  std::string source = "`a` b `c`";
  // Splitting at both code spans leaves empty views before and after " b "; views with no
  // fragments are dropped, leaving one.
  Sentence s = sentence_of(source, {{FragmentKind::inline_code, "a", {0, 3}},
                                    {FragmentKind::text, " b ", {3, 6}},
                                    {FragmentKind::inline_code, "c", {6, 9}}});
  auto views = sentence_views(s, false);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].text, " b ");
}

TEST(SentenceViews, UrlsAreBlankedKeepingOffsets) {
  std::string source = "Open https://example.com/a?b=1 now or WWW.Example.org, ftp+x://h.";
  Sentence s = sentence_of(source, {{FragmentKind::text, source, {0, source.size()}}});
  auto views = sentence_views(s, false);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].text.size(), source.size());
  std::string expected = source;
  for (std::string_view url : {"https://example.com/a?b=1", "WWW.Example.org,", "ftp+x://h."}) {
    expected.replace(expected.find(url), url.size(), std::string(url.size(), ' '));
  }
  EXPECT_EQ(views[0].text, expected);
  // The second word keeps its offset.
  EXPECT_EQ(views[0].text.substr(31, 3), "now");
  // "Open " (5) plus the 25-byte URL plus a blank puts "now" at 31..34 in both the view and the
  // source.
  EXPECT_EQ(view_span(views[0], 31, 34), (Span{31, 34}));
}

TEST(SentenceViews, MaskedViewsBlankQuotations) {
  std::string source = "Say \"run it\" or “go” or ‘x’ or 「走」 or 『跑』 but \"open\nquote\" stays";
  Sentence s = sentence_of(source, {{FragmentKind::text, source, {0, source.size()}}});
  auto plain_views = sentence_views(s, false);
  // Plain views leave quotes alone; masked views blank the quoted text inside ASCII double quotes,
  // curly double and single quotes and both corner bracket pairs.
  auto masked = masked_sentence_views(s, false);
  ASSERT_EQ(masked.size(), 1u);
  EXPECT_EQ(plain_views[0].text, source);
  EXPECT_EQ(masked[0].text.size(), source.size());
  EXPECT_EQ(masked[0].text.find("run"), std::string::npos);
  EXPECT_EQ(masked[0].text.find("go"), std::string::npos);
  EXPECT_EQ(masked[0].text.find("走"), std::string::npos);
  EXPECT_EQ(masked[0].text.find("跑"), std::string::npos);
  // A quote that runs across a newline is not masked, so "\"open\nquote\" stays" survives intact.
  EXPECT_NE(masked[0].text.find("\"open\nquote\" stays"), std::string::npos);
  EXPECT_EQ(masked[0].text.substr(0, 4), "Say ");
}

TEST(ViewSpan, MapsThroughFragmentsAndSegments) {
  std::string source = "A &amp; [b c](u) d";
  Sentence s = sentence_of(source, {{FragmentKind::text, "A & ", {0, 8}},
                                    {FragmentKind::link_destination, "u", {14, 15}},
                                    {FragmentKind::link_text, "b c", {9, 12}},
                                    {FragmentKind::text, " d", {16, 18}}});
  auto views = sentence_views(s, false);
  ASSERT_EQ(views.size(), 1u);
  const TextView& v = views[0];
  // The text fragment "A & " spans source 0..8 because "&amp;" is 5 bytes; the label "b c" is at
  // 9..12.
  ASSERT_EQ(v.text, "A & b c d");
  EXPECT_EQ(view_span(v, 0, 1), (Span{0, 1}));
  // The "&" cannot be cut inside its reference, so view 2..3 maps to the whole "&amp;" at 2..7.
  EXPECT_EQ(view_span(v, 2, 3), (Span{2, 7}));    // the reference as a whole
  EXPECT_EQ(view_span(v, 4, 7), (Span{9, 12}));   // the link label
  EXPECT_EQ(view_span(v, 2, 9), (Span{2, 18}));   // across three fragments
  // Offset 6 is 2 into the label, so the point is 9 + 2 = 11.
  EXPECT_EQ(view_span(v, 6, 6), (Span{11, 11}));  // an empty range maps to a point
}

TEST(ViewSpan, RangesOutsideEveryFragment) {
  std::string source = "a `b` c";
  Sentence s = sentence_of(source, {{FragmentKind::text, "a ", {0, 2}},
                                    {FragmentKind::inline_code, "b", {2, 5}},
                                    {FragmentKind::text, " c", {5, 7}}});
  auto joined = sentence_views(s, true);
  // The joined view pads the code with one blank on each side: "a " + " b " + " c".
  ASSERT_EQ(joined[0].text, "a  b  c");
  // The padding before "b" maps to the end of the piece before it, where the code span starts.
  EXPECT_EQ(view_span(joined[0], 2, 3), (Span{2, 2}));
  // Offsets past the view's 7 bytes clamp to the end of the last fragment's range, 7; an empty
  // view maps to {0, 0}.
  EXPECT_EQ(view_span(joined[0], 7, 9), (Span{7, 7}));
  EXPECT_EQ(view_span(TextView{}, 0, 3), (Span{0, 0}));
}

TEST(VisibleText, ConcatenatesTextAndLinkText) {
  std::string source = "x `c` [l](u)";
  // Inline code and destinations are left out of the visible text, unlike joined views which keep
  // the code: "x " + "l".
  Sentence s = sentence_of(source, {{FragmentKind::text, "x ", {0, 2}},
                                    {FragmentKind::inline_code, "c", {2, 5}},
                                    {FragmentKind::link_destination, "u", {10, 11}},
                                    {FragmentKind::link_text, "l", {7, 8}}});
  EXPECT_EQ(visible_text(s), "x l");
}

TEST(BlockText, DestinationsGetTheEmptyRangeWhereTheirLinkStarts) {
  std::string source = "a [b](u)";
  auto fragments = fragments_of(source, {{FragmentKind::text, "a ", {0, 2}},
                                         {FragmentKind::link_destination, "u", {6, 7}},
                                         {FragmentKind::link_text, "b", {3, 4}}});
  // Block text holds one range per fragment in block-text offsets; "a " takes {0, 2}, the
  // destination gets the empty {2, 2} where its label starts, and "b" takes {2, 3}.
  BlockText block = block_text(fragments);
  EXPECT_EQ(block.text, "a b");
  EXPECT_EQ(block.ranges, (std::vector<Span>{{0, 2}, {2, 2}, {2, 3}}));
}

}  // namespace
}  // namespace tovik::md

// Through the real conversion: spans of sentences map back to the source they were read from.
namespace tovik::md {
namespace {

// Cuts each sentence's span out of the raw source, so the markup inside the span, such as "> "
// markers and "&amp;", shows in the result.
std::vector<std::string> sentence_sources(const Document& doc) {
  std::vector<std::string> out;
  for (const auto& s : doc.sentences)
    out.push_back(doc.source.substr(s.span.start, s.span.end - s.span.start));
  return out;
}

TEST(ProseThroughConversion, SentenceSpansInSource) {
  struct Case {
    std::string source;
    Strings expected;
  };
  // A span can end inside markup ("Read [the guide." and "Stop **now."), crosses "\n> " and "\r\n"
  // between quoted lines, and leaves out the list marker and the heading "# ".
  const Case cases[] = {
      {"Read [the guide.](g.md) Next.", {"Read [the guide.", "Next."}},
      {"> Quoted line\n> two. Three &amp; four.\r\n> five",
       {"Quoted line\n> two.", "Three &amp; four.", "five"}},
      {"- item one\n  continues. Next `a. b` x.\n", {"item one\n  continues.", "Next `a. b` x."}},
      {"完成了。下一步", {"完成了。", "下一步"}},
      {"Stop **now.** Go", {"Stop **now.", "Go"}},
      {"# Run it. Then stop.\n", {"Run it.", "Then stop."}},
  };
  for (const auto& c : cases) {
    auto doc = parse_document(c.source);
    ASSERT_TRUE(doc.ok()) << c.source;
    EXPECT_EQ(sentence_sources(*doc), c.expected) << c.source;
  }
}

// Many sentences in one paragraph (on one line, and across lines with a cut link label): each gets
// exactly its own pieces, its link's destination included.
TEST(ProseThroughConversion, EachSentenceOfALongParagraphHoldsItsOwnFragments) {
  // Each round adds "See [xi](di.md). "; every fiftieth adds "Then [a. b](ei.md) end." whose label
  // is cut into "Then a." and "b end.".
  std::string source;
  for (int i = 0; i < 300; ++i) {
    source += "See [x" + std::to_string(i) + "](d" + std::to_string(i) + ".md). ";
    if (i % 50 == 49) source += "Then [a. b](e" + std::to_string(i) + ".md) end.\n";
  }
  auto doc = parse_document(source);
  ASSERT_TRUE(doc.ok());
  // 300 "See" sentences plus two for each of the 6 cut links at i = 49, 99, ..., 299, giving 312.
  ASSERT_EQ(doc->sentences.size(), 300u + 6u * 2u);
  std::size_t s = 0;
  for (int i = 0; i < 300; ++i, ++s) {
    Strings destinations;
    for (const auto& f : doc->sentences[s].fragments) {
      if (f.kind == FragmentKind::link_destination) destinations.push_back(f.text);
    }
    // Each "See" sentence reads as its label and holds exactly its own link's destination, never a
    // neighbour's.
    EXPECT_EQ(texts({doc->sentences[s]}), Strings{"See x" + std::to_string(i) + "."}) << i;
    EXPECT_EQ(destinations, Strings{"d" + std::to_string(i) + ".md"}) << i;
    if (i % 50 == 49) {
      // After every fiftieth "See" sentence the two halves of the cut label come next, so the
      // index skips them.
      EXPECT_EQ(texts({doc->sentences[s + 1], doc->sentences[s + 2]}), (Strings{"Then a.", "b end."})) << i;
      s += 2;
    }
  }
}

TEST(ProseThroughConversion, ViewSpanOfAWordAfterAReference) {
  // The "&amp;" before and the emphasis markers around the word make view offsets differ from
  // source offsets; the mapped span must still cut out exactly "currently".
  auto doc = parse_document("> Fish &amp; chips\n> are *currently* served.\n");
  ASSERT_TRUE(doc.ok());
  ASSERT_EQ(doc->sentences.size(), 1u);
  auto views = masked_sentence_views(doc->sentences[0], false);
  ASSERT_EQ(views.size(), 1u);
  std::size_t at = views[0].text.find("currently");
  ASSERT_NE(at, std::string::npos);
  Span span = view_span(views[0], at, at + 9);
  EXPECT_EQ(doc->source.substr(span.start, span.end - span.start), "currently");
}

}  // namespace
}  // namespace tovik::md
