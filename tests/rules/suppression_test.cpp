/*
 * Tests the suppression layer that reads `tovik:` HTML comments from a parsed Markdown document
 * and filters rule diagnostics with them. Each test parses Markdown through md::parse_document and
 * builds synthetic diagnostics with `finding`. Some tests check parse_declarations: recognition,
 * error text, placement and the initial per-code states. Others check evaluate_suppressions: which
 * findings are removed, the per-code states and counts, and the SUP001 and SUP002 findings it
 * adds. The helpers share no state, and each test builds its own document, enabled set and
 * incomplete set. Byte offsets in the expectations are positions in the literal Markdown source.
 */
#include "rules/suppression.hpp"

#include <gtest/gtest.h>

#include "catalogue/catalogue.hpp"
#include "md/convert.hpp"

namespace tovik::rules {
namespace {

using diagnostics::Diagnostic;
using Kind = SuppressionScope::Kind;
using S = SuppressionState;

// Records a test failure on a parse error but still returns an empty Document, so the caller keeps
// running and reports its own mismatches.
md::Document parse(std::string markdown) {
  auto document = md::parse_document(std::move(markdown));
  EXPECT_TRUE(document.ok());
  return document.ok() ? *document : md::Document{};
}

// Every code the catalogue defines, used as the set where all rules are enabled.
CodeSet all_codes() {
  CodeSet out;
  for (const catalogue::RuleSpec& rule : catalogue::catalogue()) out.insert(rule.code);
  return out;
}

// Drops one code from the full set; tests mostly use it to switch off SUP001 or SUP002 so those
// findings stay out of the expected output.
CodeSet all_codes_but(std::string_view code) {
  CodeSet out = all_codes();
  out.erase(code);
  return out;
}

// Spans are half-open byte ranges [start, end), so the length is end - start.
std::string text_of(const md::Document& document, md::Span span) {
  return document.source.substr(span.start, span.end - span.start);
}

// A finding of `code` over the first occurrence of `marker` (searched from `from`) in the source.
Diagnostic finding(const md::Document& document, std::string code, std::string_view marker,
                   std::size_t from = 0) {
  // find returns the first match at or after `from`; a miss fails the expectation and prints the
  // marker.
  std::size_t at = document.source.find(marker, from);
  EXPECT_NE(at, std::string::npos) << marker;
  return diagnostics::make_diagnostic(std::move(code), "Finding.", "doc.md", document.source,
                                      {at, at + marker.size()}, "Do something.");
}

// Flattens each diagnostic to its code, appending ":" and the unused code when unused_code is set,
// e.g. "SUP002:LNK001". One vector comparison then checks both fields and the output order.
std::vector<std::string> codes_of(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const auto& d : diagnostics) out.push_back(d.code + (d.unused_code ? ":" + *d.unused_code : ""));
  return out;
}

// Expected suggestion text of every SUP001 finding, compared verbatim.
const std::string kSup001Suggestion =
    "Use `<!-- tovik: allow CODE -- reason -->` before a block or inside a paragraph, list item, or table "
    "cell; put `allow-file` before the first content block.";

// ---------------------------------------------------------------------------------------------
// Recognition and the parse steps.

TEST(ParseDeclarations, RecognitionNeedsLowercaseTovikColonAtTheStart) {
  // None of these may yield a declaration: a comment without the prefix, wrong case, a space
  // before the colon, text before `tovik:`, a comment inside fenced or indented code, and one
  // inside an inline code span.
  const char* ignored[] = {
      "<!-- note -->\n\nText.\n",
      "<!-- Tovik: allow LNK001 -- r -->\n\nText.\n",
      "<!-- tovik : allow LNK001 -- r -->\n\nText.\n",
      "<!-- see tovik: allow LNK001 -- r -->\n\nText.\n",
      "```\n<!-- tovik: allow LNK001 -- r -->\n```\n",
      "    <!-- tovik: allow LNK001 -- r -->\n",
      "Text `<!-- tovik: allow LNK001 -- r -->` here.\n",
  };
  for (const char* markdown : ignored) {
    EXPECT_TRUE(parse_declarations(parse(markdown), all_codes(), {}).empty()) << markdown;
  }
  // Spaces after `<!--`, after the colon and before `-->` are optional; this compact form still
  // parses with reason "r".
  auto decls = parse_declarations(parse("<!--tovik:allow LNK001 -- r-->\n\nText.\n"), all_codes(), {});
  ASSERT_EQ(decls.size(), 1u);
  EXPECT_FALSE(decls[0].error);
  EXPECT_EQ(decls[0].command, "allow");
  EXPECT_EQ(decls[0].codes, std::vector<std::string>{"LNK001"});
  EXPECT_EQ(decls[0].reason, "r");
}

TEST(ParseDeclarations, ErrorsInCheckOrder) {
  // One comment per case. Each is expected to fail at the first check it trips, or to parse
  // cleanly when error is nullopt.
  struct Case {
    std::string comment;  // placed on its own line before a paragraph
    std::optional<std::string> error;
    std::vector<std::string> codes;
    std::string reason;
    std::string command;
  };
  // The table follows the check order: missing parts, unknown command, missing `--`, empty reason,
  // then the code list. Errors found before the code list leave codes and reason empty; errors
  // from the code list keep both. Empty codes come from a leading or trailing comma, or from no
  // code at all. The last cases show that tabs, no-break spaces and extra spaces all separate
  // tokens.
  const Case cases[] = {
      {"<!-- tovik: allow -->", "expected a command, full rule codes, and a reason", {}, "", "allow"},
      {"<!-- tovik: -->", "expected a command, full rule codes, and a reason", {}, "", ""},
      {"<!-- tovik:allow-->", "expected a command, full rule codes, and a reason", {}, "", "allow"},
      {"<!-- tovik: deny LNK001 -- r -->", "unknown command `deny`", {}, "", "deny"},
      {"<!-- tovik: Allow LNK001 -- r -->", "unknown command `Allow`", {}, "", "Allow"},
      {"<!-- tovik: allow: LNK001 -- r -->", "unknown command `allow:`", {}, "", "allow:"},
      {"<!-- tovik: allow LNK001 -->", "the reason must follow `--`", {}, "", "allow"},
      {"<!-- tovik: allow LNK001 - reason -->", "the reason must follow `--`", {}, "", "allow"},
      {"<!-- tovik: allow LNK001 --    -->", "a nonempty reason is required", {}, "", "allow"},
      {"<!-- tovik: allow LNK001 -- -->", "a nonempty reason is required", {}, "", "allow"},
      {"<!-- tovik: allow LNK -- Families are not codes. -->",
       "`LNK` is not a known full rule code",
       {"LNK"},
       "Families are not codes.",
       "allow"},
      {"<!-- tovik: allow ALL -- r -->", "`ALL` is not a known full rule code", {"ALL"}, "r", "allow"},
      {"<!-- tovik: allow lnk001 -- r -->",
       "`lnk001` is not a known full rule code",
       {"lnk001"},
       "r",
       "allow"},
      {"<!-- tovik: allow LNK001, LNK001 -- r -->",
       "rule `LNK001` is listed more than once",
       {"LNK001", "LNK001"},
       "r",
       "allow"},
      {"<!-- tovik: allow LNK001, STL001, LNK001, LNK -- r -->",
       "rule `LNK001` is listed more than once",
       {"LNK001", "STL001", "LNK001", "LNK"},
       "r",
       "allow"},
      {"<!-- tovik: allow , LNK001 -- r -->",
       "`` is not a known full rule code",
       {"", "LNK001"},
       "r",
       "allow"},
      {"<!-- tovik: allow LNK001, -- r -->",
       "`` is not a known full rule code",
       {"LNK001", ""},
       "r",
       "allow"},
      {"<!-- tovik: allow -- r -->", "`` is not a known full rule code", {""}, "r", "allow"},
      // The reason is everything after the first "--".
      {"<!-- tovik: allow LNK001 -- a -- b -->", std::nullopt, {"LNK001"}, "a -- b", "allow"},
      {"<!-- tovik: allow LNK001,STL001 --r -->", std::nullopt, {"LNK001", "STL001"}, "r", "allow"},
      {"<!-- tovik: allow\tLNK001 -- tab -->", std::nullopt, {"LNK001"}, "tab", "allow"},
      {"<!-- tovik: allow\u00a0LNK001 -- no-break space -->",
       std::nullopt,
       {"LNK001"},
       "no-break space",
       "allow"},
      {"<!--   tovik:    allow   LNK001 ,  STL002   --   spaced   -->",
       std::nullopt,
       {"LNK001", "STL002"},
       "spaced",
       "allow"},
  };
  for (const auto& c : cases) {
    // The trailing paragraph gives the standalone comment a block to cover, so the only expected
    // errors come from the comment text.
    auto document = parse(c.comment + "\nA paragraph.\n");
    auto decls = parse_declarations(document, all_codes(), {});
    ASSERT_EQ(decls.size(), 1u) << c.comment;
    const auto& d = decls[0];
    EXPECT_EQ(d.error, c.error) << c.comment;
    EXPECT_EQ(d.codes, c.codes) << c.comment;
    EXPECT_EQ(d.reason, c.reason) << c.comment;
    EXPECT_EQ(d.command, c.command) << c.comment;
    // The declaration span is the whole HTML comment as the Markdown parser reported it.
    EXPECT_EQ(d.span, document.comments[0].span) << c.comment;
    // A scope is resolved only for declarations without an error.
    EXPECT_EQ(d.scope.has_value(), !c.error.has_value()) << c.comment;
    // Every listed code gets a state: invalid for a failed declaration, otherwise stale until
    // evaluation matches a finding.
    for (const auto& code : c.codes) {
      ASSERT_TRUE(d.states.count(code)) << c.comment;
      EXPECT_EQ(d.states.at(code).state, c.error ? S::invalid : S::stale) << c.comment;
    }
    // Duplicates collapse to one state entry, so {"LNK001", "LNK001"} yields a single key.
    std::set<std::string> distinct(c.codes.begin(), c.codes.end());
    EXPECT_EQ(d.states.size(), distinct.size()) << c.comment;
  }
}

TEST(ParseDeclarations, TwoLineDeclarationIsInvalidEvenWhenWellFormed) {
  // LF, CRLF and a bare CR each count as a line break inside the comment.
  for (const char* markdown : {"<!-- tovik: allow LNK001\n-- Spread out. -->\nText.\n",
                               "<!-- tovik: allow LNK001 -- Spread out.\r\n-->\r\nText.\r\n",
                               "<!-- tovik: allow LNK001 -- Spread out.\r-->\rText.\r"}) {
    // The reason after `--` is still extracted, but no codes or states are recorded for a
    // declaration that spans lines.
    auto decls = parse_declarations(parse(markdown), all_codes(), {});
    ASSERT_EQ(decls.size(), 1u);
    EXPECT_EQ(decls[0].error, "the declaration must fit on one line");
    EXPECT_EQ(decls[0].reason, "Spread out.");
    EXPECT_TRUE(decls[0].codes.empty());
    EXPECT_TRUE(decls[0].states.empty());
  }
  // A line break checked before the empty reason.
  auto decls = parse_declarations(parse("<!-- tovik: allow LNK001 --\n-->\nText.\n"), all_codes(), {});
  ASSERT_EQ(decls.size(), 1u);
  EXPECT_EQ(decls[0].error, "the declaration must fit on one line");
}

TEST(ParseDeclarations, SourceOrderAndInlineComments) {
  // Three declarations: a standalone one before a paragraph, an inline one in that paragraph, and
  // an inline one in a list item. The plain comment between them produces nothing.
  auto document = parse(
      "<!-- tovik: allow LNK001 -- first -->\nText <!-- tovik: allow STL001 -- second --> more.\n\n"
      "<!-- plain -->\n\n- item <!-- tovik: allow STL002 -- third -->\n");
  auto decls = parse_declarations(document, all_codes(), {});
  // Declarations come back in source order, checked through increasing span starts.
  ASSERT_EQ(decls.size(), 3u);
  EXPECT_EQ(decls[0].reason, "first");
  EXPECT_EQ(decls[1].reason, "second");
  EXPECT_EQ(decls[2].reason, "third");
  EXPECT_LT(decls[0].span.start, decls[1].span.start);
  EXPECT_LT(decls[1].span.start, decls[2].span.start);
}

// ---------------------------------------------------------------------------------------------
// Placement.

TEST(ParseDeclarations, Placement) {
  // Exact error strings for the three placement rules.
  const std::string file_error = "`allow-file` must appear after frontmatter and before all content";
  const std::string standalone_error = "a standalone `allow` must precede a supported content block";
  const std::string inline_error = "inline `allow` must be inside a paragraph, list item, or table cell";
  struct Case {
    std::string markdown;
    std::optional<std::string> error;
    std::optional<Kind> kind;
    std::string scope_text;  // the covered block's source text for block scopes
  };
  // An allow-file is accepted at the start, after blank lines, surrounding whitespace,
  // frontmatter, or other comments on earlier lines. Content before it, or a comment before it on
  // the same line, makes it invalid. A standalone allow covers the next paragraph, list, table,
  // code block or heading, skipping plain comments. A blockquote, thematic break, raw HTML or
  // nothing at all is an error. An inline allow covers its paragraph, whole list item, table cell
  // or quoted paragraph, and is an error in a heading.
  const Case cases[] = {
      // allow-file
      {"<!-- tovik: allow-file LNK001 -- r -->\n# Title\n", std::nullopt, Kind::file, ""},
      {"\n  <!-- tovik: allow-file LNK001 -- r -->  \n\n# Title\n", std::nullopt, Kind::file, ""},
      {"---\nkind: howto\n---\n<!-- tovik: allow-file LNK001 -- r -->\n# Title\n", std::nullopt, Kind::file,
       ""},
      {"---\nkind: howto\n---\n\n<!-- note -->\n<!-- tovik: allow-file LNK001 -- r -->\n\n# Title\n",
       std::nullopt, Kind::file, ""},
      {"<!-- a --><!-- b -->\n<!-- tovik: allow STL001 -- r -->\n<!-- tovik: allow-file LNK001 -- r "
       "-->\nText.\n",
       std::nullopt, Kind::file, ""},
      {"# Title\n\n<!-- tovik: allow-file LNK001 -- r -->\n", file_error, std::nullopt, ""},
      {"Text.\n\n<!-- tovik: allow-file LNK001 -- r -->\n", file_error, std::nullopt, ""},
      {"<!-- a --> <!-- tovik: allow-file LNK001 -- r -->\n\nText.\n", file_error, std::nullopt, ""},
      {"Text <!-- tovik: allow-file LNK001 -- r --> here.\n", file_error, std::nullopt, ""},
      // standalone allow
      {"<!-- tovik: allow LNK001 -- r -->\nA paragraph\nof two lines.\n\nOther.\n", std::nullopt, Kind::block,
       "A paragraph\nof two lines."},
      {"<!-- tovik: allow LNK001 -- r -->\n\n- one\n- two\n\nOther.\n", std::nullopt, Kind::block,
       "- one\n- two"},
      {"<!-- tovik: allow LNK001 -- r -->\n| a | b |\n|---|---|\n| 1 | 2 |\n", std::nullopt, Kind::block,
       "| a | b |\n|---|---|\n| 1 | 2 |"},
      {"<!-- tovik: allow LNK001 -- r -->\n```sh\nmake\n```\n", std::nullopt, Kind::block,
       "```sh\nmake\n```"},
      {"<!-- tovik: allow LNK001 -- r -->\n    indented code\n", std::nullopt, Kind::block,
       "    indented code"},
      {"<!-- tovik: allow LNK001 -- r -->\n## Heading\n\nText.\n", std::nullopt, Kind::block, "## Heading"},
      {"<!-- tovik: allow LNK001 -- r -->\n<!-- other -->\nThe paragraph.\n", std::nullopt, Kind::block,
       "The paragraph."},
      {"<!-- tovik: allow LNK001 -- r -->\n\n<!-- other -->\n\n<!-- tovik: allow STL001 -- r -->\nThe "
       "paragraph.\n",
       std::nullopt, Kind::block, "The paragraph."},
      {"Before.\n\n   <!-- tovik: allow LNK001 -- r -->\t\nAfter.\n", std::nullopt, Kind::block, "After."},
      {"<!-- tovik: allow LNK001 -- r -->\n> Quoted.\n", standalone_error, std::nullopt, ""},
      {"<!-- tovik: allow LNK001 -- r -->\n***\n\nText.\n", standalone_error, std::nullopt, ""},
      {"<!-- tovik: allow LNK001 -- r -->\n<div>\nraw\n</div>\n\nText.\n", standalone_error, std::nullopt,
       ""},
      {"Text.\n\n<!-- tovik: allow LNK001 -- r -->\n", standalone_error, std::nullopt, ""},
      {"<!-- tovik: allow LNK001 -- r -->\n<!-- other -->\n", standalone_error, std::nullopt, ""},
      // A standalone allow inside a list item covers the next block among the item's children.
      {"- item\n  <!-- tovik: allow LNK001 -- r -->\n  - nested\n  - more\n\nAfter.\n", std::nullopt,
       Kind::block, "- nested\n  - more"},
      {"- item\n\n  <!-- tovik: allow LNK001 -- r -->\n\n- second\n", standalone_error, std::nullopt, ""},
      // inline allow
      {"Text <!-- tovik: allow LNK001 -- r --> more.\n", std::nullopt, Kind::block,
       "Text <!-- tovik: allow LNK001 -- r --> more."},
      {"Text\nmore <!-- tovik: allow LNK001 -- r --> end.\n", std::nullopt, Kind::block,
       "Text\nmore <!-- tovik: allow LNK001 -- r --> end."},
      // A line that opens with a comment starts an HTML block, which is no paragraph.
      {"Text.\n<!-- tovik: allow LNK001 -- r --> more.\n", inline_error, std::nullopt, ""},
      {"- item <!-- tovik: allow LNK001 -- r -->\n  - nested\n- other\n", std::nullopt, Kind::block,
       "- item <!-- tovik: allow LNK001 -- r -->\n  - nested"},
      {"- <!-- tovik: allow LNK001 -- r -->\n  Text.\n", std::nullopt, Kind::block,
       "- <!-- tovik: allow LNK001 -- r -->\n  Text."},
      {"| a | b |\n|---|---|\n| 1 | 2 <!-- tovik: allow LNK001 -- r --> |\n| 3 | 4 |\n", std::nullopt,
       Kind::block, "| 2 <!-- tovik: allow LNK001 -- r --> |"},
      {"> Quoted <!-- tovik: allow LNK001 -- r --> text.\n", std::nullopt, Kind::block,
       "Quoted <!-- tovik: allow LNK001 -- r --> text."},
      {"# Title <!-- tovik: allow LNK001 -- r -->\n", inline_error, std::nullopt, ""},
      {"> <!-- tovik: allow LNK001 -- r -->\n> Quoted.\n", inline_error, std::nullopt, ""},
      {"<!-- x --> <!-- tovik: allow LNK001 -- r -->\n\nText.\n", inline_error, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto document = parse(c.markdown);
    auto decls = parse_declarations(document, all_codes(), {});
    // Several cases carry an extra STL001 declaration, so the one under test is found by its exact
    // code list.
    const SuppressionDeclaration* decl = nullptr;
    for (const auto& d : decls) {
      if (d.codes == std::vector<std::string>{"LNK001"}) decl = &d;
    }
    ASSERT_NE(decl, nullptr) << c.markdown;
    EXPECT_EQ(decl->error, c.error) << c.markdown;
    // An invalid placement leaves no scope and marks the code invalid.
    if (!c.kind) {
      EXPECT_FALSE(decl->scope) << c.markdown;
      EXPECT_EQ(decl->states.at("LNK001").state, S::invalid) << c.markdown;
      continue;
    }
    ASSERT_TRUE(decl->scope) << c.markdown;
    EXPECT_EQ(decl->scope->kind, *c.kind) << c.markdown;
    // File scopes have no span to compare; block scopes are checked through the source text they
    // cover.
    if (*c.kind == Kind::block) {
      EXPECT_EQ(text_of(document, decl->scope->span), c.scope_text) << c.markdown;
    }
    // A valid placement starts the code as stale, since parse_declarations is given no findings.
    EXPECT_EQ(decl->states.at("LNK001").state, S::stale) << c.markdown;
  }
}

// ---------------------------------------------------------------------------------------------
// States.

TEST(ParseDeclarations, InitialStates) {
  // The second declaration has no block after it and is expected to be invalid.
  auto document = parse(
      "<!-- tovik: allow STL001, LNK001, KND001 -- r -->\nText.\n\n<!-- tovik: allow SUP009 -- r -->\n");
  // STL001 is both disabled and incomplete and comes out rule_disabled, so disabled takes
  // precedence. KND001 is enabled and incomplete and comes out incomplete. LNK001 is enabled and
  // complete and comes out stale. All counts start at 0.
  CodeSet enabled{"LNK001", "KND001", "SUP002"};
  CodeSet incomplete{"KND001", "STL001"};
  auto decls = parse_declarations(document, enabled, incomplete);
  ASSERT_EQ(decls.size(), 2u);
  EXPECT_EQ(decls[0].states.at("STL001"), (CodeState{S::rule_disabled, 0}));
  EXPECT_EQ(decls[0].states.at("LNK001"), (CodeState{S::stale, 0}));
  EXPECT_EQ(decls[0].states.at("KND001"), (CodeState{S::incomplete, 0}));
  // Keys in byte order, codes as written.
  std::vector<std::string> keys;
  for (const auto& [code, state] : decls[0].states) keys.push_back(code);
  EXPECT_EQ(keys, (std::vector<std::string>{"KND001", "LNK001", "STL001"}));
  EXPECT_EQ(decls[0].codes, (std::vector<std::string>{"STL001", "LNK001", "KND001"}));
  EXPECT_EQ(decls[1].states.at("SUP009").state, S::invalid);

  // policy_declarations takes no incomplete set. Enabled codes become not_evaluated, KND001
  // included; disabled codes stay rule_disabled; invalid declarations stay invalid.
  auto policy = policy_declarations(document, enabled);
  ASSERT_EQ(policy.size(), 2u);
  EXPECT_EQ(policy[0].states.at("STL001").state, S::rule_disabled);
  EXPECT_EQ(policy[0].states.at("LNK001").state, S::not_evaluated);
  EXPECT_EQ(policy[0].states.at("KND001").state, S::not_evaluated);
  EXPECT_EQ(policy[1].states.at("SUP009").state, S::invalid);
}

// One lowercase name per state, the same strings that appear under "state" in declaration JSON.
TEST(SuppressionStateName, Names) {
  EXPECT_EQ(suppression_state_name(S::active), "active");
  EXPECT_EQ(suppression_state_name(S::stale), "stale");
  EXPECT_EQ(suppression_state_name(S::not_evaluated), "not_evaluated");
  EXPECT_EQ(suppression_state_name(S::rule_disabled), "rule_disabled");
  EXPECT_EQ(suppression_state_name(S::incomplete), "incomplete");
  EXPECT_EQ(suppression_state_name(S::invalid), "invalid");
}

TEST(DeclarationJson, TreeShape) {
  // Three declarations: a valid allow-file, a standalone allow covering "Text.", and an invalid
  // `LNK` with no scope. The first comment spans 0..38 and its newline is byte 38. The second
  // comment spans 39..88 (49 bytes), and "Text." spans 89..94. After "\n\n" the third comment
  // spans 96..128.
  auto document = parse(
      "<!-- tovik: allow-file LNK001 -- f -->\n<!-- tovik: allow STL001, LNK002, KND001 -- r -->\nText.\n\n"
      "<!-- tovik: allow LNK -- bad -->\n");
  CodeSet enabled{"LNK001", "STL001", "KND001"};
  // The single LNK001 finding over "Text" falls under the file scope, giving count 1. LNK002 is
  // not in the enabled set, and KND001 is passed as incomplete.
  auto result = evaluate_suppressions(document, "doc.md", {finding(document, "LNK001", "Text")}, enabled,
                                      CodeSet{"KND001"});
  ASSERT_EQ(result.declarations.size(), 3u);
  // JSON keys come out sorted. In these expectations "count" appears only for active and
  // incomplete states, and error and scope are null when absent.
  EXPECT_EQ(
      declaration_json(result.declarations[0]).dump(),
      R"({"codes":["LNK001"],"error":null,"reason":"f","scope":{"kind":"file"},"span":{"end":38,"start":0},)"
      R"("states":{"LNK001":{"count":1,"state":"active"}}})");
  EXPECT_EQ(declaration_json(result.declarations[1]).dump(),
            R"({"codes":["STL001","LNK002","KND001"],"error":null,"reason":"r",)"
            R"("scope":{"kind":"block","span":{"end":94,"start":89}},"span":{"end":88,"start":39},)"
            R"("states":{"KND001":{"count":0,"state":"incomplete"},"LNK002":{"state":"rule_disabled"},)"
            R"("STL001":{"state":"stale"}}})");
  EXPECT_EQ(declaration_json(result.declarations[2]).dump(),
            R"({"codes":["LNK"],"error":"`LNK` is not a known full rule code","reason":"bad","scope":null,)"
            R"("span":{"end":128,"start":96},"states":{"LNK":{"state":"invalid"}}})");
  auto policy = policy_declarations(document, enabled);
  // For policy declarations the file-scope LNK001 is reported as not_evaluated, without a count.
  EXPECT_EQ(declaration_json(policy[0])["states"].dump(), R"({"LNK001":{"state":"not_evaluated"}})");
}

// ---------------------------------------------------------------------------------------------
// Matching.

TEST(EvaluateSuppressions, BlockScopeSuppressesAndCounts) {
  auto document = parse(
      "<!-- tovik: allow LNK001 -- The release creates these. -->\nSee [a](a.md) and [b](b.md).\n\n"
      "Then [c](c.md).\n");
  // The input holds two LNK001 links in the covered paragraph, an STL001 on the same link as the
  // first, and an LNK001 in the next paragraph.
  std::vector<Diagnostic> in{finding(document, "LNK001", "[a]"), finding(document, "STL001", "[a]"),
                             finding(document, "LNK001", "[b]"), finding(document, "LNK001", "[c]")};
  // Only the listed code is suppressed, and only inside the covered block. STL001 on [a] and
  // LNK001 on [c] are kept in input order, and LNK001 counts its two matches.
  auto result = evaluate_suppressions(document, "doc.md", in, all_codes(), {});
  ASSERT_EQ(result.diagnostics.size(), 2u);
  EXPECT_EQ(result.diagnostics[0], in[1]);
  EXPECT_EQ(result.diagnostics[1], in[3]);
  EXPECT_EQ(result.declarations[0].states.at("LNK001"), (CodeState{S::active, 2}));
}

TEST(EvaluateSuppressions, OnlyThePrimaryLocationMatches) {
  // Byte layout: the comment is 33 bytes and its newline is byte 33, "Covered." spans 34..42, and
  // "Outside." starts at 44.
  auto document = parse("<!-- tovik: allow LNK001 -- r -->\nCovered.\n\nOutside.\n");
  auto d = finding(document, "LNK001", "Outside");
  // A related location inside the covered block does not suppress; only the finding's own range is
  // matched.
  d.related.push_back(diagnostics::make_related("doc.md", document.source, {34, 41}, "Covered."));
  // With SUP002 off, the stale LNK001 adds no finding, so the result holds just the input
  // diagnostic.
  auto result = evaluate_suppressions(document, "doc.md", {d}, all_codes_but("SUP002"), {});
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.declarations[0].states.at("LNK001").state, S::stale);
  // The block end is exclusive; a range ending inside still matches by its start.
  auto edge = diagnostics::make_diagnostic("LNK001", "m", "doc.md", document.source, {42, 44}, "s");
  // {41, 50} starts on the final "." of the block and ends inside "Outside.", so it is suppressed.
  // {42, 44} starts at the block's end byte, so it is kept.
  auto inside = diagnostics::make_diagnostic("LNK001", "m", "doc.md", document.source, {41, 50}, "s");
  result = evaluate_suppressions(document, "doc.md", {edge, inside}, all_codes_but("SUP002"), {});
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].byte_range.start, 42u);
}

TEST(EvaluateSuppressions, FileScopeCoversEverything) {
  // Both LNK001 findings, one on the heading and one in the later paragraph, fall under the file
  // scope.
  auto document = parse("<!-- tovik: allow-file LNK001, STL001 -- r -->\n# T\n\nText [x](x.md).\n");
  auto result = evaluate_suppressions(
      document, "doc.md", {finding(document, "LNK001", "[x]"), finding(document, "LNK001", "# T")},
      all_codes(), {});
  // STL001 matched nothing, so it alone is reported unused.
  EXPECT_EQ(codes_of(result.diagnostics), (std::vector<std::string>{"SUP002:STL001"}));
  EXPECT_EQ(result.declarations[0].states.at("LNK001"), (CodeState{S::active, 2}));
  EXPECT_EQ(result.declarations[0].states.at("STL001"), (CodeState{S::stale, 0}));
}

TEST(EvaluateSuppressions, WinnerBlockBeforeFileThenSmallerThenEarlier) {
  auto document = parse(
      "<!-- tovik: allow-file LNK001 -- file -->\n"
      "<!-- tovik: allow LNK001 -- first -->\n<!-- tovik: allow LNK001 -- second -->\n"
      "Text [x](x.md) and <!-- tovik: allow LNK001 -- inline --> [y](y.md).\n\nOther [z](z.md).\n");
  // With SUP002 off, stale codes add no findings and each result holds only what the declarations
  // kept.
  CodeSet enabled = all_codes_but("SUP002");
  // [x] lies in the paragraph covered by both standalone declarations and the inline one, as well
  // as by the file scope.
  auto result = evaluate_suppressions(document, "doc.md", {finding(document, "LNK001", "[x]")}, enabled, {});
  ASSERT_EQ(result.declarations.size(), 4u);
  EXPECT_TRUE(result.diagnostics.empty());
  // The two standalone declarations and the inline one cover the same paragraph: the earliest wins.
  EXPECT_EQ(result.declarations[0].states.at("LNK001").state, S::stale);
  EXPECT_EQ(result.declarations[1].states.at("LNK001"), (CodeState{S::active, 1}));
  EXPECT_EQ(result.declarations[2].states.at("LNK001").state, S::stale);
  EXPECT_EQ(result.declarations[3].states.at("LNK001").state, S::stale);
  // Outside every block only the file scope covers.
  result = evaluate_suppressions(document, "doc.md", {finding(document, "LNK001", "[z]")}, enabled, {});
  EXPECT_TRUE(result.diagnostics.empty());
  // The file declaration that stayed stale for [x] now takes the match.
  EXPECT_EQ(result.declarations[0].states.at("LNK001"), (CodeState{S::active, 1}));
  EXPECT_EQ(result.declarations[1].states.at("LNK001").state, S::stale);
}

TEST(EvaluateSuppressions, NestedListItemDeclarationWinsOverTheList) {
  // The standalone declaration covers the whole list; the inline one sits in the nested item,
  // whose scope is that item alone.
  auto document = parse(
      "<!-- tovik: allow LNK001 -- list -->\n- item\n  - nested [x](x.md) <!-- tovik: allow LNK001 -- nested "
      "-->\n"
      "- other [y](y.md)\n");
  auto result = evaluate_suppressions(
      document, "doc.md", {finding(document, "LNK001", "[x]"), finding(document, "LNK001", "[y]")},
      all_codes(), {});
  ASSERT_EQ(result.declarations.size(), 2u);
  EXPECT_EQ(text_of(document, result.declarations[1].scope->span),
            "- nested [x](x.md) <!-- tovik: allow LNK001 -- nested -->");
  // Each finding goes to the smallest covering scope: [x] to the nested item, and [y] only to the
  // list.
  EXPECT_EQ(result.declarations[1].states.at("LNK001"), (CodeState{S::active, 1}));
  EXPECT_EQ(result.declarations[0].states.at("LNK001"), (CodeState{S::active, 1}));
  EXPECT_TRUE(result.diagnostics.empty());

  // With only the nested finding, the list's code stays stale and is reported unused.
  result = evaluate_suppressions(document, "doc.md", {finding(document, "LNK001", "[x]")}, all_codes(), {});
  EXPECT_EQ(result.declarations[1].states.at("LNK001"), (CodeState{S::active, 1}));
  EXPECT_EQ(result.declarations[0].states.at("LNK001"), (CodeState{S::stale, 0}));
  EXPECT_EQ(codes_of(result.diagnostics), (std::vector<std::string>{"SUP002:LNK001"}));
  // The SUP002 for the list's unused LNK001 is placed at that declaration's comment, which starts
  // the source.
  EXPECT_EQ(result.diagnostics[0].byte_range.start, 0u);
}

TEST(EvaluateSuppressions, TableCellScopeStaysInItsCell) {
  // In a table the inline scope is the cell, so [y] in the next cell of the same row is not
  // covered.
  auto document =
      parse("| a | b |\n|---|---|\n| [x](x.md) <!-- tovik: allow LNK001 -- r --> | [y](y.md) |\n");
  auto result = evaluate_suppressions(
      document, "doc.md", {finding(document, "LNK001", "[x]"), finding(document, "LNK001", "[y]")},
      all_codes_but("SUP002"), {});
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].byte_range.start, document.source.find("[y]"));
}

TEST(EvaluateSuppressions, DisabledAndInvalidCodesNeverSuppress) {
  auto document = parse(
      "<!-- tovik: allow LNK001 -- r -->\nText [x](x.md).\n\n<!-- tovik: allow STL001, STL001 -- r -->\n"
      "Again [y](y.md).\n");
  CodeSet enabled{"STL001", "SUP002"};  // LNK001 disabled; SUP001 disabled too
  std::vector<Diagnostic> in{finding(document, "LNK001", "[x]"), finding(document, "STL001", "[y]")};
  // LNK001 is disabled and the second declaration is invalid for its duplicate, so nothing is
  // removed. With SUP001 off, and no stale code in an enabled rule, nothing is added either.
  auto result = evaluate_suppressions(document, "doc.md", in, enabled, {});
  EXPECT_EQ(result.diagnostics, in);
  EXPECT_EQ(result.declarations[0].states.at("LNK001").state, S::rule_disabled);
  EXPECT_EQ(result.declarations[1].states.at("STL001").state, S::invalid);
}

TEST(EvaluateSuppressions, IncompleteCodesCountButStayIncomplete) {
  auto document = parse("<!-- tovik: allow LNK001, STL001 -- r -->\nText [x](x.md).\n");
  // Two LNK001 findings in the paragraph, on "[x]" and on "x.md"; LNK001 and STL001 are both
  // passed as incomplete.
  auto result = evaluate_suppressions(
      document, "doc.md", {finding(document, "LNK001", "[x]"), finding(document, "LNK001", "x.md")},
      all_codes(), CodeSet{"LNK001", "STL001"});
  // Incomplete codes still remove their matches and count them, but they stay incomplete and
  // produce no SUP002, even STL001 with count 0.
  EXPECT_TRUE(result.diagnostics.empty());
  EXPECT_EQ(result.declarations[0].states.at("LNK001"), (CodeState{S::incomplete, 2}));
  EXPECT_EQ(result.declarations[0].states.at("STL001"), (CodeState{S::incomplete, 0}));
}

// ---------------------------------------------------------------------------------------------
// SUP001.

TEST(EvaluateSuppressions, Sup001PerInvalidDeclaration) {
  auto document = parse(
      "# Title\n\n<!-- tovik: allow-file LNK001 -- r -->\n\nText.\n\n<!-- tovik: allow LNK -- r "
      "-->\nMore.\n");
  std::vector<Diagnostic> in{finding(document, "STL001", "Text")};
  // The kept STL001 comes first, then one SUP001 per invalid declaration in source order. The
  // invalid LNK001 produces no SUP002.
  auto result = evaluate_suppressions(document, "docs/a.md", in, all_codes(), {});
  ASSERT_EQ(codes_of(result.diagnostics), (std::vector<std::string>{"STL001", "SUP001", "SUP001"}));
  const Diagnostic& first = result.diagnostics[1];
  EXPECT_EQ(first.message,
            "Invalid suppression: `allow-file` must appear after frontmatter and before all content");
  EXPECT_EQ(first.suggestion, kSup001Suggestion);
  EXPECT_EQ(first.filename, "docs/a.md");
  EXPECT_EQ(first.byte_range, (diagnostics::ByteRange{9, 47}));
  EXPECT_EQ(first.location, (diagnostics::Position{3, 1}));
  EXPECT_EQ(first.end_location, (diagnostics::Position{3, 39}));
  EXPECT_TRUE(first.url.has_value());
  // SUP001 offers no fix and carries no unused code, though it does carry a rule URL.
  EXPECT_FALSE(first.fix);
  EXPECT_FALSE(first.unused_code);
  EXPECT_EQ(result.diagnostics[2].message, "Invalid suppression: `LNK` is not a known full rule code");

  // Disabled SUP001 hides the findings; the declarations stay invalid.
  result = evaluate_suppressions(document, "docs/a.md", in, all_codes_but("SUP001"), {});
  EXPECT_EQ(codes_of(result.diagnostics), (std::vector<std::string>{"STL001"}));
  EXPECT_EQ(result.declarations[0].states.at("LNK001").state, S::invalid);
}

TEST(EvaluateSuppressions, Sup001CanBeSuppressed) {
  // The allow-file SUP001 covers the whole file, including the invalid `LNK` declaration's
  // comment.
  auto document = parse(
      "<!-- tovik: allow-file SUP001 -- Examples of bad declarations. -->\n\n"
      "<!-- tovik: allow LNK -- r -->\nText.\n");
  auto result = evaluate_suppressions(document, "doc.md", {}, all_codes(), {});
  EXPECT_TRUE(result.diagnostics.empty());
  // SUP001 is active with count 1 for the one SUP001 finding it absorbed.
  EXPECT_EQ(result.declarations[0].states.at("SUP001"), (CodeState{S::active, 1}));
}

// ---------------------------------------------------------------------------------------------
// SUP002.

TEST(EvaluateSuppressions, Sup002ForUnusedCodes) {
  auto document = parse("Intro.\n\n<!-- tovik: allow LNK001, STL001 -- r -->\nText [x](x.md).\n");
  auto result =
      evaluate_suppressions(document, "docs/a.md", {finding(document, "STL001", "Text")}, all_codes(), {});
  // STL001 matches the "Text" finding and LNK001 matches nothing, so the result is one SUP002
  // covering the whole declaration comment.
  ASSERT_EQ(result.diagnostics.size(), 1u);
  const Diagnostic& d = result.diagnostics[0];
  EXPECT_EQ(d.code, "SUP002");
  EXPECT_EQ(d.message, "Suppression for LNK001 did not suppress any diagnostic.");
  EXPECT_EQ(d.suggestion,
            "Remove LNK001 from the declaration, or remove the comment if it lists no other rules.");
  EXPECT_EQ(d.unused_code, "LNK001");
  EXPECT_EQ(d.filename, "docs/a.md");
  EXPECT_EQ(d.byte_range, (diagnostics::ByteRange{8, 49}));
  EXPECT_EQ(d.location, (diagnostics::Position{3, 1}));
  EXPECT_TRUE(d.url.has_value());
  ASSERT_TRUE(d.fix);
  EXPECT_EQ(d.fix->message, "Remove unused suppression codes.");
  // The attached fix removes the unused codes and is marked safe to apply.
  EXPECT_EQ(d.fix->applicability, diagnostics::Applicability::safe);
  EXPECT_EQ(result.declarations[0].states.at("LNK001").state, S::stale);
  EXPECT_EQ(result.declarations[0].states.at("STL001"), (CodeState{S::active, 1}));

  // Not enabled, or incomplete: no SUP002 at all.
  EXPECT_TRUE(evaluate_suppressions(document, "a.md", {finding(document, "STL001", "Text")},
                                    all_codes_but("SUP002"), {})
                  .diagnostics.empty());
  EXPECT_TRUE(evaluate_suppressions(document, "a.md", {finding(document, "STL001", "Text")}, all_codes(),
                                    CodeSet{"SUP002"})
                  .diagnostics.empty());
}

TEST(EvaluateSuppressions, Sup002SuppressedByASecondDeclaration) {
  // The unused LNK001 is reported at the inline comment, which lies in the paragraph the second
  // declaration covers.
  auto document = parse(
      "<!-- tovik: allow SUP002 -- Kept for the next release. -->\n"
      "Text <!-- tovik: allow LNK001 -- r --> more.\n");
  // The only candidate finding is the generated SUP002 for LNK001. Absorbing it makes the first
  // SUP002 active with count 1, while LNK001 itself stays stale with count 0.
  auto result = evaluate_suppressions(document, "doc.md", {}, all_codes(), {});
  EXPECT_TRUE(result.diagnostics.empty());
  EXPECT_EQ(result.declarations[1].states.at("LNK001"), (CodeState{S::stale, 0}));
  EXPECT_EQ(result.declarations[0].states.at("SUP002"), (CodeState{S::active, 1}));

  // An allow-file SUP002 covers every comment.
  document =
      parse("<!-- tovik: allow-file SUP002 -- r -->\n\n<!-- tovik: allow LNK001, STL001 -- r -->\nText.\n");
  // Two unused codes in one declaration give two SUP002 findings, and the file-scope SUP002 counts
  // both.
  result = evaluate_suppressions(document, "doc.md", {}, all_codes(), {});
  EXPECT_TRUE(result.diagnostics.empty());
  EXPECT_EQ(result.declarations[0].states.at("SUP002"), (CodeState{S::active, 2}));

  // Two standalone declarations before one paragraph: the paragraph does not hold the first
  // comment, so the second declaration's SUP002 does not cover its finding and stays unused.
  document = parse("<!-- tovik: allow LNK001 -- r -->\n<!-- tovik: allow SUP002 -- r -->\nText.\n");
  result = evaluate_suppressions(document, "doc.md", {}, all_codes(), {});
  // Unused codes are reported in source order: LNK001 at byte 0, then the second declaration's own
  // unused SUP002.
  EXPECT_EQ(codes_of(result.diagnostics), (std::vector<std::string>{"SUP002:LNK001", "SUP002:SUP002"}));
  EXPECT_EQ(result.diagnostics[0].byte_range.start, 0u);
  EXPECT_EQ(result.diagnostics[1].byte_range.start, document.source.find("<!-- tovik: allow SUP002"));
}

TEST(EvaluateSuppressions, Sup002NeverSuppressesItsOwnDeclaration) {
  auto document = parse("<!-- tovik: allow LNK001, SUP002 -- r -->\nText.\n");
  // The SUP002 for LNK001 sits at this declaration's comment, yet the same declaration's SUP002
  // does not absorb it and is then itself reported unused.
  auto result = evaluate_suppressions(document, "doc.md", {}, all_codes(), {});
  EXPECT_EQ(codes_of(result.diagnostics), (std::vector<std::string>{"SUP002:LNK001", "SUP002:SUP002"}));
  EXPECT_EQ(result.diagnostics[1].message, "Suppression for SUP002 did not suppress any diagnostic.");
  EXPECT_EQ(result.diagnostics[1].suggestion,
            "Remove SUP002 from the declaration, or remove the comment if it lists no other rules.");
  EXPECT_EQ(result.declarations[0].states.at("SUP002").state, S::stale);
}

TEST(EvaluateSuppressions, UnusedSup002ExemptionsAreNotMatched) {
  // The inline declaration's unused SUP002 is covered by the allow-file SUP002, but step 5 does not match.
  auto document =
      parse("<!-- tovik: allow-file SUP002 -- r -->\n\nText <!-- tovik: allow SUP002 -- r --> more.\n");
  // Both SUP002 codes end stale and each is reported; the inline one's report is not absorbed by
  // the file scope.
  auto result = evaluate_suppressions(document, "doc.md", {}, all_codes(), {});
  EXPECT_EQ(codes_of(result.diagnostics), (std::vector<std::string>{"SUP002:SUP002", "SUP002:SUP002"}));
  EXPECT_EQ(result.declarations[0].states.at("SUP002").state, S::stale);
  EXPECT_EQ(result.declarations[1].states.at("SUP002").state, S::stale);
}

TEST(EvaluateSuppressions, Sup002OfDisabledIncompleteOrInvalidCodes) {
  // In the first declaration, LNK001 is enabled and complete, STL001 is disabled and KND001 is
  // incomplete. The second declaration repeats LNK002 and is invalid.
  auto document = parse(
      "<!-- tovik: allow LNK001, STL001, KND001 -- r -->\nText.\n\n<!-- tovik: allow LNK002, LNK002 -- r "
      "-->\n"
      "More.\n");
  CodeSet enabled = all_codes_but("STL001");
  auto result = evaluate_suppressions(document, "doc.md", {}, enabled, CodeSet{"KND001"});
  // Only the stale LNK001 gets a SUP002. The invalid declaration gets a SUP001 instead, listed
  // before it.
  EXPECT_EQ(codes_of(result.diagnostics), (std::vector<std::string>{"SUP001", "SUP002:LNK001"}));
}

TEST(EvaluateSuppressions, OutputOrderKeptThenUnusedThenUnusedSup002) {
  auto document = parse(
      "<!-- tovik: allow STL001, SUP002 -- a -->\nFirst.\n\n<!-- tovik: allow LNK001 -- b -->\nSecond.\n\n"
      "<!-- tovik: allow LNK -- c -->\nThird.\n");
  // The input order is STL002 then STL001, and the first declaration removes STL001.
  std::vector<Diagnostic> in{finding(document, "STL002", "Third"), finding(document, "STL001", "First")};
  auto result = evaluate_suppressions(document, "doc.md", in, all_codes(), {});
  // The output is grouped: kept findings, then SUP001, then SUP002 for unused ordinary codes, then
  // SUP002 for unused SUP002 codes. The last one comes last even though it sits at byte 0, before
  // the LNK001 declaration.
  EXPECT_EQ(codes_of(result.diagnostics),
            (std::vector<std::string>{"STL002", "SUP001", "SUP002:LNK001", "SUP002:SUP002"}));
  EXPECT_EQ(result.diagnostics[2].byte_range.start, document.source.find("<!-- tovik: allow LNK001"));
  EXPECT_EQ(result.diagnostics[3].byte_range.start, 0u);
}

}  // namespace
}  // namespace tovik::rules
