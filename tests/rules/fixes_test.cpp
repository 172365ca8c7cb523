/*
 * Tests for the two fix steps of suppression handling. build_unused_code_fixes turns SUP002
 * findings into edits that remove unused codes from a tovik allow comment, or the whole comment.
 * apply_safe_fixes applies the safe edits of a list of diagnostics to one source text. The helpers
 * parse Markdown, place STL001 findings at marker strings, evaluate suppressions with every
 * catalogue code enabled and then apply the fixes. The cases check the fixed text, exact edit
 * ranges, when a fix is withheld, and each error message apply_safe_fixes returns for stale or
 * conflicting input.
 */
#include "rules/fixes.hpp"

#include <gtest/gtest.h>

#include "catalogue/catalogue.hpp"
#include "md/convert.hpp"

namespace tovik::rules {
namespace {

using diagnostics::Applicability;
using diagnostics::Diagnostic;
using diagnostics::Edit;
using diagnostics::Fix;

// On a parse failure the test is marked failed but continues with an empty Document, so the rest
// of the test still runs.
md::Document parse(std::string markdown) {
  auto document = md::parse_document(std::move(markdown));
  EXPECT_TRUE(document.ok());
  return document.ok() ? *document : md::Document{};
}

// Enables every code in the catalogue, so SUP001 and SUP002 are always judged.
CodeSet all_codes() {
  CodeSet out;
  for (const catalogue::RuleSpec& rule : catalogue::catalogue()) out.insert(rule.code);
  return out;
}

// Spans the first occurrence of `marker`; in "-->\nText.\n", the marker "Text" is the word on the
// line after the comment.
Diagnostic finding(const md::Document& document, std::string code, std::string_view marker) {
  std::size_t at = document.source.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  return diagnostics::make_diagnostic(std::move(code), "Finding.", "doc.md", document.source,
                                      {at, at + marker.size()}, "Do something.");
}

// Evaluates the document's suppressions against `findings` (markers of STL001 findings) and applies the safe
// fixes.
struct Fixed {
  // As returned by evaluate_suppressions, including the fixes attached to SUP002 findings.
  std::vector<Diagnostic> diagnostics;
  // nullopt both when applying changed nothing and when it failed; the EXPECT above tells the two
  // apart.
  std::optional<std::string> text;
};
// With no markers nothing is found, so every listed code is unused.
Fixed fix_document(const std::string& markdown, const std::vector<std::string_view>& stl001_markers = {}) {
  auto document = parse(markdown);
  std::vector<Diagnostic> findings;
  for (auto marker : stl001_markers) findings.push_back(finding(document, "STL001", marker));
  auto result = evaluate_suppressions(document, "doc.md", findings, all_codes(), {});
  auto applied = apply_safe_fixes(markdown, result.diagnostics);
  EXPECT_TRUE(applied.ok()) << (applied.ok() ? "" : applied.error());
  return {result.diagnostics, applied.ok() ? *applied : std::nullopt};
}

// A diagnostic over `range` of `text` with one fix of the given edits.
Diagnostic with_fix(std::string_view text, diagnostics::ByteRange range, std::vector<Edit> edits,
                    Applicability applicability = Applicability::safe, std::string filename = "doc.md") {
  // The code is always SUP002; only the edits, applicability and filename vary between tests.
  auto d = diagnostics::make_diagnostic("SUP002", "m", std::move(filename), text, range, "s");
  d.fix = Fix{"Remove unused suppression codes.", applicability, std::move(edits)};
  return d;
}

// ---------------------------------------------------------------------------------------------
// build_unused_code_fixes

TEST(UnusedCodeFixes, TextAfterFixing) {
  struct Case {
    std::string markdown;
    std::vector<std::string_view> used;  // markers of STL001 findings
    std::string expected;
  };
  const Case cases[] = {
      // Partial removal keeps the command, the spacing around the codes, the "--" and the reason.
      {"<!-- tovik:  allow   LNK001,STL001 ,  LNK002   --   The reason stays.  -->\nText.\n",
       {"Text"},
       "<!-- tovik:  allow   STL001   --   The reason stays.  -->\nText.\n"},
      {"<!-- tovik: allow STL001, LNK001 -- r -->\nText.\n",
       {"Text"},
       "<!-- tovik: allow STL001 -- r -->\nText.\n"},
      {"Text <!-- tovik: allow STL001, LNK001 -- r --> more.\n",
       {"Text"},
       "Text <!-- tovik: allow STL001 -- r --> more.\n"},
      // A standalone declaration between blank lines goes with its line.
      {"First.\n\n<!-- tovik: allow LNK001 -- r -->\n\nSecond.\n", {}, "First.\n\n\nSecond.\n"},
      {"First.\n\n   <!-- tovik: allow LNK001 -- r -->\t\n\nSecond.\n", {}, "First.\n\n\nSecond.\n"},
      {"<!-- tovik: allow LNK001 -- r -->\n# Title\n", {}, "# Title\n"},
      {"First.\r\n\r\n<!-- tovik: allow LNK001 -- r -->\r\n\r\nSecond.\r\n",
       {},
       "First.\r\n\r\n\r\nSecond.\r\n"},
      {"First.\n\n<!-- tovik: allow LNK001 -- r -->\nSecond.\n", {}, "First.\n\nSecond.\n"},
      {"First.\n<!-- tovik: allow LNK001 -- r -->\n\nSecond.\n", {}, "First.\n\nSecond.\n"},
      // Between two paragraph lines only the comment goes, leaving an empty line.
      {"First.\n<!-- tovik: allow LNK001 -- r -->\nSecond.\n", {}, "First.\n\nSecond.\n"},
      {"First.\n  <!-- tovik: allow LNK001 -- r -->  \nSecond.\n", {}, "First.\n    \nSecond.\n"},
      // An inline declaration goes without the spaces around it.
      {"Text <!-- tovik: allow LNK001 -- r --> more.\n", {}, "Text  more.\n"},
      {"- item <!-- tovik: allow LNK001 -- r -->\n", {}, "- item \n"},
      // Two unused codes of one declaration: one edit.
      {"Intro.\n\n<!-- tovik: allow LNK001, LNK002 -- r -->\n\nText.\n", {}, "Intro.\n\n\nText.\n"},
      // The declaration's own unused SUP002 goes with the rest.
      {"<!-- tovik: allow STL001, LNK001, SUP002 -- r -->\nText.\n",
       {"Text"},
       "<!-- tovik: allow STL001 -- r -->\nText.\n"},
      // LNK001 unused, SUP001 used: only LNK001 goes.
      {"<!-- tovik: allow-file LNK001, SUP001 -- Examples. -->\n\n<!-- tovik: allow LNK -- r -->\nText.\n",
       {},
       "<!-- tovik: allow-file SUP001 -- Examples. -->\n\n<!-- tovik: allow LNK -- r -->\nText.\n"},
  };
  // Every case has to produce a changed text; a case that changed nothing would fail the ASSERT.
  for (const auto& c : cases) {
    auto fixed = fix_document(c.markdown, c.used);
    ASSERT_TRUE(fixed.text.has_value()) << c.markdown;
    EXPECT_EQ(*fixed.text, c.expected) << c.markdown;
  }
}

TEST(UnusedCodeFixes, TwoDiagnosticsOfOneDeclarationShareOneEdit) {
  // The declaration's two codes are both unused: LNK001 matches nothing, and SUP002 is unused as
  // well.
  std::string markdown = "Intro.\n\n<!-- tovik: allow LNK001, SUP002 -- r -->\n\nText.\n";
  auto fixed = fix_document(markdown);
  ASSERT_EQ(fixed.diagnostics.size(), 2u);
  ASSERT_TRUE(fixed.diagnostics[0].fix);
  ASSERT_TRUE(fixed.diagnostics[1].fix);
  EXPECT_EQ(*fixed.diagnostics[0].fix, *fixed.diagnostics[1].fix);
  // "Intro.\n\n" is 8 bytes and the comment with its newline is 42, so 8..50 removes the whole
  // line and leaves the blank lines on either side.
  EXPECT_EQ(fixed.diagnostics[0].fix->edits, (std::vector<Edit>{{{8, 50}, ""}}));
  EXPECT_EQ(fixed.text, "Intro.\n\n\nText.\n");
}

TEST(UnusedCodeFixes, PartialEditRange) {
  // Only LNK001 is unused; the space before its comma shows how the separator is handled.
  std::string markdown = "<!-- tovik: allow LNK001 , STL001 -- r -->\nText.\n";
  auto fixed = fix_document(markdown, {"Text"});
  ASSERT_EQ(fixed.diagnostics.size(), 1u);
  ASSERT_TRUE(fixed.diagnostics[0].fix);
  // "<!-- tovik: allow " is 18 bytes and "LNK001 , STL001" runs to byte 33; the whole code list is
  // rewritten as "STL001" rather than cutting pieces out around it.
  EXPECT_EQ(fixed.diagnostics[0].fix->edits, (std::vector<Edit>{{{18, 33}, "STL001"}}));
}

TEST(UnusedCodeFixes, NoFixWhenTheCommentNoLongerReadsAsTheDeclaration) {
  std::string markdown = "<!-- tovik: allow LNK001, STL001 -- r -->\nText.\n";
  auto document = parse(markdown);
  auto result =
      evaluate_suppressions(document, "doc.md", {finding(document, "STL001", "Text")}, all_codes(), {});
  ASSERT_EQ(result.diagnostics.size(), 1u);
  ASSERT_TRUE(result.diagnostics[0].fix);
  // Each text differs from the evaluated one in a way that changes what the comment says, so the
  // stored declaration no longer matches it.
  const std::string changed[] = {
      "<!-- tovik: allow STL001, LNK001 -- r -->\nText.\n",  // codes reordered
      "<!-- tovik: allow-file LNK001, STL001 -- r -->\n",    // command changed
      "<!-- tovik: allow LNK001, STL001 -->\nText.\n",       // no "--"
      "<!-- tovik: allow LNK001, STL001 -- r ->\nText.\n",   // not a comment
      "<!-- tovik: allow LNK001, STL002 -- r -->\nText.\n",
      "<!-- Tovik: allow LNK001, STL001 -- r -->\nText.\n",
      "short",
  };
  for (const auto& text : changed) {
    auto diagnostics = result.diagnostics;
    // Fixes are cleared first, so a fix seen afterwards can only come from this rebuild.
    for (auto& d : diagnostics) d.fix.reset();
    build_unused_code_fixes(text, result.declarations, diagnostics);
    EXPECT_FALSE(diagnostics[0].fix) << text;
  }
}

TEST(UnusedCodeFixes, OnlySup002DiagnosticsOfTheDeclarationGetFixes) {
  std::string markdown =
      "<!-- tovik: allow LNK001 -- r -->\nText.\n\n<!-- tovik: allow STL001 -- r -->\nMore.\n";
  auto document = parse(markdown);
  // Nothing is found, so each of the two declarations yields one SUP002.
  auto result = evaluate_suppressions(document, "doc.md", {}, all_codes(), {});
  ASSERT_EQ(result.diagnostics.size(), 2u);
  // A SUP002 finding whose unused code the declaration does not list, and a foreign finding on the comment.
  auto diagnostics = result.diagnostics;
  for (auto& d : diagnostics) d.fix.reset();
  // Claims a code that the first declaration does not list, so no edit can be built for it.
  diagnostics[0].unused_code = "LNK002";
  auto other =
      diagnostics::make_diagnostic("STL001", "m", "doc.md", markdown, diagnostics[1].byte_range, "s");
  // Has an unused code and lies on the second comment, but its code is not SUP002, so it gets no
  // fix.
  other.unused_code = "STL001";
  diagnostics.push_back(other);
  build_unused_code_fixes(markdown, result.declarations, diagnostics);
  EXPECT_FALSE(diagnostics[0].fix);
  EXPECT_TRUE(diagnostics[1].fix);
  EXPECT_FALSE(diagnostics[2].fix);
}

// ---------------------------------------------------------------------------------------------
// apply_safe_fixes

TEST(ApplySafeFixes, AppliesEditsFromLastToFirst) {
  std::string text = "abc def ghi\n";
  // The edits at 8..11, 0..3 and an insertion at 4 refer to the original text; applying them from
  // the end backwards keeps the earlier offsets valid.
  std::vector<Diagnostic> diagnostics{with_fix(text, {8, 11}, {{{8, 11}, "GHI!"}}),
                                      with_fix(text, {0, 3}, {{{0, 3}, "A"}, {{4, 4}, "<"}})};
  auto applied = apply_safe_fixes(text, diagnostics);
  ASSERT_TRUE(applied.ok()) << applied.error();
  EXPECT_EQ(*applied, "A <def GHI!\n");
}

TEST(ApplySafeFixes, IdenticalEditsCountOnce) {
  std::string text = "one two\n";
  // The two fixes are identical; applied twice, they would overlap with each other, but they are
  // merged into one removal of " two".
  std::vector<Diagnostic> diagnostics{with_fix(text, {0, 3}, {{{3, 7}, ""}}),
                                      with_fix(text, {0, 3}, {{{3, 7}, ""}})};
  auto applied = apply_safe_fixes(text, diagnostics);
  ASSERT_TRUE(applied.ok()) << applied.error();
  EXPECT_EQ(*applied, "one\n");
}

TEST(ApplySafeFixes, NothingChanges) {
  std::string text = "same\n";
  auto applied = apply_safe_fixes(text, {});
  ASSERT_TRUE(applied.ok());
  // ok with no value means the text is unchanged.
  EXPECT_FALSE(applied->has_value());
  // An edit whose result equals the text counts as no change.
  applied = apply_safe_fixes(text, {with_fix(text, {0, 4}, {{{0, 4}, "same"}})});
  ASSERT_TRUE(applied.ok());
  EXPECT_FALSE(applied->has_value());
  // Unsafe fixes are ignored, even ones that would fail every check.
  auto unsafe = with_fix(text, {0, 4}, {{{0, 4}, "other"}, {{1, 2}, "x"}, {{90, 99}, ""}},
                         Applicability::unsafe, "other.md");
  // A location that does not match `text` would fail the stale-location check if this fix were
  // considered.
  unsafe.location = {7, 7};
  auto plain = diagnostics::make_diagnostic("LNK001", "m", "third.md", text, {0, 1}, "s");
  applied = apply_safe_fixes(text, {unsafe, plain});
  ASSERT_TRUE(applied.ok());
  EXPECT_FALSE(applied->has_value());
}

TEST(ApplySafeFixes, Errors) {
  const std::string multiple =
      "Cannot apply edits for multiple files to one source; group diagnostics by file.";
  const std::string outside =
      "Edit coordinates are outside the source or split a UTF-8 character; run the check again.";
  const std::string moved = "Diagnostic locations no longer match the source; run the check again.";
  const std::string overlap = "Safe edits overlap; run the check again before applying fixes.";
  // Bytes 0-2 are "caf", 3-4 the é, 5 a space, 6-7 "ok" and 8 the newline, so offsets 4 and 9 fall
  // inside the é and at the start of "line".
  const std::string text = "caf\xc3\xa9 ok\nline two\n";  // "café ok": the é is bytes 3-4

  // Keeps a valid fix but damages the diagnostic's own byte range, so the check that fails is on
  // the range itself.
  auto bad_range = [&](diagnostics::ByteRange range) {
    auto d = with_fix(text, {0, 1}, {{{0, 1}, "C"}});
    d.byte_range = range;
    return d;
  };
  // The byte range stays right while the row/column positions are changed so they disagree with
  // it.
  auto bad_location = [&](diagnostics::Position location, diagnostics::Position end) {
    auto d = with_fix(text, {0, 1}, {{{0, 1}, "C"}});
    d.location = location;
    d.end_location = end;
    return d;
  };
  struct Case {
    std::vector<Diagnostic> diagnostics;
    std::string error;
  };
  const Case cases[] = {
      {{with_fix(text, {0, 1}, {{{0, 1}, "C"}}),
        with_fix(text, {9, 10}, {{{9, 10}, "L"}}, Applicability::safe, "b.md")},
       multiple},
      {{bad_range({0, 99})}, outside},
      {{bad_range({4, 5})}, outside},
      {{bad_range({5, 4})}, outside},
      {{with_fix(text, {0, 1}, {{{0, 4}, ""}})}, outside},
      {{with_fix(text, {0, 1}, {{{20, 30}, ""}})}, outside},
      {{with_fix(text, {0, 1}, {{{4, 4}, "x"}})}, outside},
      {{bad_location({1, 2}, {1, 2})}, moved},
      {{bad_location({1, 1}, {2, 1})}, moved},
      {{with_fix(text, {0, 3}, {{{0, 3}, "C"}}), with_fix(text, {1, 2}, {{{1, 2}, "x"}})}, overlap},
      {{with_fix(text, {0, 3}, {{{0, 3}, "C"}, {{2, 2}, "x"}})}, overlap},
      {{with_fix(text, {0, 3}, {{{1, 1}, "a"}, {{1, 1}, "b"}})}, overlap},
      {{with_fix(text, {0, 3}, {{{1, 1}, "a"}, {{1, 3}, "b"}})}, overlap},
  };
  // Each case must fail with the expected message; the index in the output identifies the case.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto applied = apply_safe_fixes(text, cases[i].diagnostics);
    ASSERT_FALSE(applied.ok()) << i;
    EXPECT_EQ(applied.error(), cases[i].error) << i;
  }
  // Adjacent edits do not overlap.
  auto applied =
      apply_safe_fixes(text, {with_fix(text, {0, 3}, {{{0, 3}, "C"}, {{3, 5}, "e"}, {{5, 5}, "-"}})});
  ASSERT_TRUE(applied.ok()) << applied.error();
  EXPECT_EQ(*applied, "Ce- ok\nline two\n");
}

TEST(ApplySafeFixes, LocationsNoLongerMatchAfterTheFileChanged) {
  // Fixes are computed once for this text and then applied to other texts.
  std::string markdown = "Intro.\n\n<!-- tovik: allow LNK001 -- r -->\n\nText.\n";
  auto document = parse(markdown);
  auto result = evaluate_suppressions(document, "doc.md", {}, all_codes(), {});
  ASSERT_EQ(result.diagnostics.size(), 1u);
  ASSERT_TRUE(apply_safe_fixes(markdown, result.diagnostics).ok());
  // A line added at the top shifts every row, so the stored positions no longer match.
  auto applied = apply_safe_fixes("A new first line.\n" + markdown, result.diagnostics);
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error(), "Diagnostic locations no longer match the source; run the check again.");
  // The shorter text ends before the fix's range, so the bounds check fails first.
  applied = apply_safe_fixes("Intro.\n", result.diagnostics);
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error(),
            "Edit coordinates are outside the source or split a UTF-8 character; run the check again.");
}

}  // namespace
}  // namespace tovik::rules
