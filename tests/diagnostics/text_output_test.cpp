/*
 * Pins the human-readable outputs. render_text prints each finding as a header line, then a source
 * excerpt between gutter lines when the file's text is in the SourceMap, then suggestion and
 * related lines, and ends with a count. render_concise prints one line per finding. write_text
 * passes render_text's bytes to a sink in bounded pieces.
 */
#include "diagnostics/outputs/text.hpp"

#include <gtest/gtest.h>

namespace tovik::diagnostics {
namespace {

TEST(RenderText, WorkedExample) {
  std::string text;
  for (int i = 1; i <= 11; ++i) text += "line " + std::to_string(i) + "\n";
  std::size_t start = text.size() + 4;
  text += "See [b](../b.md) for details.\n";
  auto d = make_diagnostic("LNK001", "Local link target ../b.md does not exist in the workspace.",
                           "docs/a.md", text, {start, start + 4}, "Update the path or restore the target.");
  std::string other = "# C\n";
  d.related.push_back(make_related("docs/c.md", other, {0, 3}, "Heading here."));
  SourceMap sources{{"docs/a.md", text}};
  EXPECT_EQ(render_text({d}, sources),
            "docs/a.md:12:5: LNK001 Local link target ../b.md does not exist in the workspace.\n"
            "    |\n"
            " 12 | See [b](../b.md) for details.\n"
            "    |\n"
            "   = suggestion: Update the path or restore the target.\n"
            "   = related: docs/c.md:1:1: Heading here.\n"
            "\n"
            "Found 1 diagnostic.\n");
}

TEST(RenderText, ExcerptSpansLinesWithWideGutter) {
  std::string text = "1\n2\n3\n4\n5\n6\n7\n8\nnine\nten\neleven\n";
  std::size_t nine = text.find("nine");
  std::size_t eleven = text.find("eleven");
  // Ends at column 1 of line 11: line 11 is not shown, so the gutter fits "10".
  auto d = make_diagnostic("KND001", "m", "a.md", text, {nine, eleven}, "s");
  SourceMap sources{{"a.md", text}};
  EXPECT_EQ(render_text({d}, sources),
            "a.md:9:1: KND001 m\n"
            "    |\n"
            "  9 | nine\n"
            " 10 | ten\n"
            "    |\n"
            "   = suggestion: s\n"
            "\n"
            "Found 1 diagnostic.\n");
}

TEST(RenderText, EmptyRangeAtLineStartAndCrlf) {
  std::string text = "a\r\nb\r\n";
  auto d = make_diagnostic("KND001", "m", "a.md", text, {3, 3}, "s");
  SourceMap sources{{"a.md", text}};
  EXPECT_EQ(render_text({d}, sources),
            "a.md:2:1: KND001 m\n   |\n 2 | b\n   |\n   = suggestion: s\n\nFound 1 diagnostic.\n");
}

// The excerpt line of each case for a finding at `at` in `line` (the file's only line).
TEST(RenderText, LongLinesShowAWindowAroundTheFinding) {
  const std::string ell = "\u2026";
  const std::string a(1024, 'a');
  const std::string long_line = std::string(400, 'x') + "[y](z.md)" + std::string(1200, 'w');
  struct Case {
    std::string line;
    std::size_t at;
    std::string shown;
  };
  // The window starts 256 bytes before the finding and holds at most 1024 bytes, with an ellipsis
  // on each cut side. A finding at 400 shows 144..1168. A finding at 1608 starts the window at
  // 1352 and reaches the line end after 257 bytes, with no move back to fill 1024. In the last
  // case 300 - 256 = 44 falls inside "é" at 43..44, so the window starts at 43.
  const Case cases[] = {
      {a, 5, a},                                                  // at the limit: the whole line
      {a + "b", 0, a + ell},                                      // cut at the end only
      {long_line, 400, ell + long_line.substr(144, 1024) + ell},  // 256 bytes of context before
      {long_line, long_line.size() - 1, ell + long_line.substr(long_line.size() - 257)},
      // A cut never splits a character: the window moves back to the start of "é".
      {std::string(43, 'c') + "\xC3\xA9" + std::string(1200, 'd'), 300,
       ell + "\xC3\xA9" + std::string(1022, 'd') + ell},
  };
  for (const auto& c : cases) {
    auto d = make_diagnostic("LNK001", "m", "a.md", c.line, {c.at, c.at}, "s");
    std::string out = render_text({d}, {{"a.md", c.line}});
    std::size_t begin = out.find(" 1 | ") + 5;
    EXPECT_EQ(out.substr(begin, out.find('\n', begin) - begin), c.shown) << c.at;
  }
}

TEST(RenderText, NoSourceNoExcerptAndCounts) {
  std::string text = "x\n";
  auto d = make_diagnostic("KND001", "line\nfeed\r", "a.md", text, {0, 1}, "");
  // Without source there is no excerpt and no gutter lines. The message's line feed and carriage
  // return print as \n and \r, and an empty suggestion still prints its label.
  EXPECT_EQ(render_text({d}, {}),
            "a.md:1:1: KND001 line\\nfeed\\r\n   = suggestion: \n\nFound 1 diagnostic.\n");
  // An empty report prints a sentence instead of a count, and two findings take the plural.
  EXPECT_EQ(render_text({}, {}), "No diagnostics.\n");
  std::string two = render_text({d, d}, {});
  EXPECT_TRUE(two.ends_with("\nFound 2 diagnostics.\n"));
}

TEST(RenderText, WrittenInPiecesAsItIsRendered) {
  // Thousands of findings on one long line: the pieces are bounded, join to the whole report, and
  // a sink that refuses stops the rendering.
  const std::string line = std::string(3000, 'x') + "\n";
  std::vector<Diagnostic> many;
  for (std::size_t at = 0; at < 3000; ++at) many.push_back(make_diagnostic("LNK001", "m", "a.md", line, {at, at + 1}, "s"));
  const SourceMap sources{{"a.md", line}};
  std::string joined;
  std::size_t pieces = 0, largest = 0;
  EXPECT_TRUE(write_text(many, sources, [&](std::string_view piece) {
    joined.append(piece);
    ++pieces;
    largest = std::max(largest, piece.size());
    return true;
  }));
  EXPECT_EQ(joined, render_text(many, sources));
  // More than ten pieces, each under 128 KiB, show that the long report is split as it is written.
  EXPECT_GT(pieces, 10u);
  EXPECT_LT(largest, 2 * 64 * 1024u);

  std::size_t offered = 0;
  EXPECT_FALSE(write_text(many, sources, [&](std::string_view) {
    ++offered;
    return false;
  }));
  // A sink that refuses the first piece is offered no second one.
  EXPECT_EQ(offered, 1u);
  std::string empty;
  EXPECT_TRUE(write_text({}, sources, [&](std::string_view piece) {
    empty.append(piece);
    return true;
  }));
  EXPECT_EQ(empty, "No diagnostics.\n");
}

TEST(RenderConcise, OneLinePerDiagnostic) {
  std::string text = "ab\ncd\n";
  auto d = make_diagnostic("LNK001", "Broken\r\nlink.", "docs/a.md", text, {4, 5}, "Fix it.");
  d.related.push_back(make_related("b.md", "x", {0, 1}, "There."));
  d.related.push_back(make_related("c.md", "y\nz", {2, 3}, "Also."));
  auto plain = make_diagnostic("KND001", "Missing.", "b.md", text, {0, 0}, "");
  // Concise lines escape the message's \r\n and append " Suggestion: " even when it is empty, plus
  // one " Related: " part per location. Byte 4 of "ab\ncd\n" is 2:2, and byte 2 of "y\nz" is 2:1.
  EXPECT_EQ(render_concise({d, plain}),
            "docs/a.md:2:2: LNK001 Broken\\r\\nlink. Suggestion: Fix it. Related: b.md:1:1: There. Related: "
            "c.md:2:1: Also.\n"
            "b.md:1:1: KND001 Missing. Suggestion: \n");
  // Unlike render_text, an empty report gives an empty string.
  EXPECT_EQ(render_concise({}), "");
}

}  // namespace
}  // namespace tovik::diagnostics
