/*
 * Tests for the rule engine: run_file_rules, run_document_rules, run_rules, unfinished and
 * EnabledCodes. Workspace parses each Markdown text into a RunFile whose document, kind and path
 * storage outlive the RunInput that points at them. Each test installs lambda runners that record
 * their calls and return made-up diagnostics, incomplete codes or reasons. It then checks how the
 * engine orders, filters and merges them: by enabled code, by selected file, by document kind and
 * by overlapping range. It also checks the state each suppression declaration ends in.
 */
#include "rules/engine.hpp"

#include <deque>
#include <memory>

#include <gtest/gtest.h>

#include "catalogue/catalogue.hpp"
#include "md/convert.hpp"

namespace tovik::rules {
namespace {

using diagnostics::Diagnostic;

// A small workspace of parsed documents whose storage outlives the RunInput views.
struct Workspace {
  // Held through unique_ptr so the Document a RunFile points at keeps its address when the vector
  // grows.
  std::vector<std::unique_ptr<md::Document>> documents;
  std::vector<std::unique_ptr<config::KindResolution>> kinds;
  // A deque, because emplace_back never moves the strings already stored, so earlier files' views
  // stay valid; a vector could reallocate them away.
  std::deque<std::string> paths;  // the files' paths, which the input views
  RunInput input;

  // Adds a file with `enabled` codes (sorted by the caller) and returns its index.
  std::size_t add(const std::string& display, const std::string& text, bool selected,
                  std::vector<std::string_view> enabled) {
    // The caller's text is parsed as a real run would parse it, so suppression comments and
    // frontmatter in it take effect.
    auto doc = md::parse_document(text);
    EXPECT_TRUE(doc.ok());
    documents.push_back(std::make_unique<md::Document>(std::move(*doc)));
    // No configured kind is passed, so the kind comes from frontmatter alone; a text without
    // `kind:` stays unresolved, and the engine reports KND001 for it in the tests below.
    kinds.push_back(std::make_unique<config::KindResolution>(
        config::resolve_kind(documents.back()->frontmatter.get(), std::nullopt)));
    RunFile file;
    // For "a.md" the path is "/ws/a.md"; the display path is stored in the deque too, so both
    // views outlive this call.
    file.path = paths.emplace_back("/ws/" + display);
    file.display_path = paths.emplace_back(display);
    file.selected = selected;
    file.document = documents.back().get();
    file.kind = kinds.back().get();
    file.enabled = std::move(enabled);
    input.files.push_back(std::move(file));
    // One kind is pushed per file, so this index also addresses ws.kinds, which lets a test
    // override the resolved kind afterwards.
    return input.files.size() - 1;
  }
};

// Builds a finding over `range` of `text`, with the message "<code> finding.", so runner lambdas
// can return findings in a line.
Diagnostic finding(const std::string& code, std::string_view file, const std::string& text,
                   diagnostics::ByteRange range) {
  return diagnostics::make_diagnostic(code, code + " finding.", std::string(file), text, range,
                                      "Do something.");
}

// Keeps the diagnostics' order, so comparing its result checks both which codes survived and in
// what order.
std::vector<std::string> codes_of(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> codes;
  for (const auto& d : diagnostics) codes.push_back(d.code);
  return codes;
}

// Has a resolved kind and no suppression comment, so on its own it draws neither KND001 nor any
// SUP finding.
const std::string kHowto = "---\nkind: howto\n---\n\n# Deploy\n\nRun the deploy script now.\n";

// Mixes findings that must survive with one whose code is not enabled and one that overlaps
// another, and checks the order in which runners are called.
TEST(RunFileRules, RunnersInFixedOrderAndOnlyEnabledCodes) {
  Workspace ws;
  std::string text = "# No kind\n\nA sentence here.\n";
  ws.add("a.md", text, true, {"KND001", "LNK001", "STL001", "STL002", "STL003"});
  std::vector<std::string> calls;
  Runners runners;
  runners.normative = [&](const FileContext& c) {
    calls.push_back("normative");
    RunnerOutput out;
    // Same range as the STL003 finding below, so the two collide; the {0, 5} STL001 below has no
    // rival.
    out.diagnostics.push_back(finding("STL001", c.file.display_path, text, {11, 15}));
    out.diagnostics.push_back(finding("STL001", c.file.display_path, text, {0, 5}));
    out.diagnostics.push_back(finding("STL003", c.file.display_path, text, {11, 15}));
    out.diagnostics.push_back(finding("PTR001", c.file.display_path, text, {0, 1}));  // not enabled
    return out;
  };
  runners.heuristic = [&](const FileContext& c) {
    calls.push_back("heuristic");
    RunnerOutput out;
    out.diagnostics.push_back(finding("STL002", c.file.display_path, text, {2, 4}));
    // A runner can mark a code incomplete while still returning findings for it.
    out.incomplete.insert("STL002");
    return out;
  };
  runners.local_links = [&](const FileContext& c, const RunInput&) {
    calls.push_back("local_links");
    RunnerOutput out;
    out.diagnostics.push_back(finding("LNK001", c.file.display_path, text, {0, 1}));
    out.incomplete_reasons.push_back("Cannot inspect link target x: denied.");
    out.incomplete.insert("LNK001");
    return out;
  };
  FileRuleResult result = run_file_rules(ws.input.files[0], ws.input, runners);
  EXPECT_EQ(calls, (std::vector<std::string>{"normative", "heuristic", "local_links"}));
  // The kind finding first, then runner order; STL001 over STL003's range is gone, the other stays.
  EXPECT_EQ(codes_of(result.diagnostics),
            (std::vector<std::string>{"KND001", "STL001", "STL003", "STL002", "LNK001"}));
  // Checks that the surviving STL001 is the {0, 5} one, not the one sharing STL003's range.
  EXPECT_EQ(result.diagnostics[1].byte_range, (diagnostics::ByteRange{0, 5}));
  // The incomplete codes of all runners are merged into one set.
  EXPECT_EQ(result.incomplete, (CodeSet{"LNK001", "STL002"}));
  // Reasons pass through unchanged, but only from runners that were called.
  EXPECT_EQ(result.incomplete_reasons, (std::vector<std::string>{"Cannot inspect link target x: denied."}));
}

// Results made while the document was parsed are taken over as they are: only the link rules
// still run, after them, and the merge with cross-file findings and suppressions is unchanged.
TEST(RunRules, TakesOverDocumentRulesMadeWhileParsing) {
  Workspace ws;
  // The suppression comment gives no reason, which later yields SUP001.
  std::string text = "# No kind\n\nA sentence here.\n<!-- tovik: allow STL002 -->\n";
  ws.add("a.md", text, true, {"KND001", "LNK001", "STL001", "STL002", "SUP001", "SUP002"});
  std::vector<std::string> calls;
  Runners runners;
  runners.normative = [&](const FileContext&) {
    calls.push_back("normative");
    return RunnerOutput{};
  };
  runners.heuristic = [&](const FileContext& c) {
    calls.push_back("heuristic");
    RunnerOutput out;
    out.diagnostics.push_back(finding("STL002", c.file.display_path, text, {11, 12}));
    return out;
  };
  runners.local_links = [&](const FileContext& c, const RunInput&) {
    calls.push_back("local_links");
    RunnerOutput out;
    out.diagnostics.push_back(finding("LNK001", c.file.display_path, text, {0, 1}));
    return out;
  };
  // A plain run is the reference: all three runners are called and the merged output is recorded.
  const RunOutput fresh = run_rules(ws.input, runners);
  ASSERT_EQ(calls, (std::vector<std::string>{"normative", "heuristic", "local_links"}));

  calls.clear();
  // run_document_rules runs only the per-document runners and leaves link rules to the full run.
  FileRuleResult ahead = run_document_rules(ws.input.files[0], ws.input, runners);
  EXPECT_EQ(calls, (std::vector<std::string>{"normative", "heuristic"}));
  EXPECT_EQ(codes_of(ahead.diagnostics), (std::vector<std::string>{"KND001", "STL002"}));
  calls.clear();
  // With a precomputed result attached, run_rules reuses it and calls only local_links; the output
  // must equal the fresh run's.
  ws.input.files[0].document_rules = &ahead;
  const RunOutput taken = run_rules(ws.input, runners);
  EXPECT_EQ(calls, (std::vector<std::string>{"local_links"}));
  EXPECT_EQ(taken.diagnostics, fresh.diagnostics);
  EXPECT_EQ(taken.declarations, fresh.declarations);
  // Suppressions are still evaluated after the merge: the comment without a reason is invalid.
  EXPECT_EQ(codes_of(taken.diagnostics), (std::vector<std::string>{"KND001", "STL002", "LNK001", "SUP001"}));
}

// A document whose own rules ran while it was parsed and found nothing keeps no result: the run
// still takes that as done (the runners are not called again) and still evaluates its comments.
TEST(RunRules, DocumentRulesThatFoundNothingAreNotRunAgain) {
  Workspace ws;
  // The allow comment has a reason, so the only way it can be reported is as unused (SUP002).
  std::string text =
      "---\nkind: howto\n---\n\n<!-- tovik: allow STL002 -- The text is checked elsewhere. -->\nRun it.\n";
  ws.add("a.md", text, true, {"KND001", "LNK001", "STL002", "SUP001", "SUP002"});
  std::vector<std::string> calls;
  Runners runners;
  // No normative runner is supplied; none of the codes enabled below is normative, so the engine
  // does not need one.
  runners.heuristic = [&](const FileContext&) {
    calls.push_back("heuristic");
    return RunnerOutput{};
  };
  runners.local_links = [&](const FileContext&, const RunInput&) {
    calls.push_back("local_links");
    return RunnerOutput{};
  };
  const RunOutput fresh = run_rules(ws.input, runners);
  ASSERT_EQ(calls, (std::vector<std::string>{"heuristic", "local_links"}));
  // SUP002 comes from the heuristic runner finding no STL002 to suppress.
  ASSERT_EQ(codes_of(fresh.diagnostics), (std::vector<std::string>{"SUP002"}));

  calls.clear();
  // Says the document rules already ran and found nothing, without attaching an empty result; the
  // run must still evaluate the comment and produce the same SUP002.
  ws.input.files[0].document_rules_empty = true;
  const RunOutput taken = run_rules(ws.input, runners);
  EXPECT_EQ(calls, (std::vector<std::string>{"local_links"}));
  EXPECT_EQ(taken.diagnostics, fresh.diagnostics);
  EXPECT_EQ(taken.declarations, fresh.declarations);
}

TEST(RunFileRules, RunnerWithoutEnabledCodeIsNotCalled) {
  Workspace ws;
  // No enabled code belongs to any runner, and kHowto has a kind and no comment, so nothing should
  // run or be reported.
  ws.add("a.md", kHowto, true, {"KND001", "SUP001"});
  bool called = false;
  Runners runners;
  runners.normative = [&](const FileContext&) {
    called = true;
    return RunnerOutput{};
  };
  runners.heuristic = [&](const FileContext&) {
    called = true;
    return RunnerOutput{};
  };
  runners.local_links = [&](const FileContext&, const RunInput&) {
    called = true;
    return RunnerOutput{};
  };
  // The cross-file runner is also skipped when no cross-file code is enabled.
  runners.cross_file = [&](const RunInput&) {
    called = true;
    return CrossFileOutput{};
  };
  RunOutput out = run_rules(ws.input, runners);
  EXPECT_FALSE(called);
  EXPECT_TRUE(out.diagnostics.empty());
}

TEST(RunRules, HeuristicIncompleteKeepsSuppressionIncomplete) {
  Workspace ws;
  std::string text =
      "---\nkind: howto\n---\n\n<!-- tovik: allow STL002 -- Release notes quote it. -->\nDeployed to "
      "production.\n";
  // Only STL002 and the suppression codes are enabled, so the heuristic runner is the only one
  // called.
  ws.add("a.md", text, true, {"STL002", "SUP001", "SUP002"});
  Runners runners;
  runners.heuristic = [](const FileContext&) {
    RunnerOutput out;
    // The runner found nothing, but it also could not decide about STL002.
    out.incomplete.insert("STL002");
    return out;
  };
  RunOutput out = run_rules(ws.input, runners);
  EXPECT_TRUE(out.diagnostics.empty());  // no SUP002 for an incomplete rule
  // declarations is indexed like input.files; this file has the one allow comment.
  ASSERT_EQ(out.declarations[0].size(), 1u);
  EXPECT_EQ(out.declarations[0][0].states.at("STL002").state, SuppressionState::incomplete);

  // Complete, the same declaration is unused.
  runners.heuristic = [](const FileContext&) { return RunnerOutput{}; };
  // The same input with a runner that is sure it found nothing turns the declaration into an
  // unused one.
  out = run_rules(ws.input, runners);
  EXPECT_EQ(codes_of(out.diagnostics), (std::vector<std::string>{"SUP002"}));
}

// Checking only a.md: b.md is not selected but links into a.md.
TEST(RunRules, RetainsCrossFileFindingsThatPointIntoSelectedFiles) {
  // Only a.md is selected. Cross-file findings are kept when they lie in a.md or when a related
  // location points into it.
  Workspace ws;
  std::string a = "---\nkind: howto\n---\n\n# Install\n";
  std::string b = "---\nkind: howto\n---\n\nSee [a](a.md#missing).\n";
  std::string c = "---\nkind: howto\n---\n\nOther text.\n";
  std::vector<std::string_view> enabled{"DUP001", "LNK002", "SUP001", "SUP002"};
  ws.add("a.md", a, true, enabled);
  ws.add("b.md", b, false, enabled);
  ws.add("c.md", c, false, enabled);
  bool local_called_for_b = false;
  Runners runners;
  // Link rules run only for selected files; b.md must never reach this runner.
  runners.local_links = [&](const FileContext& ctx, const RunInput&) {
    if (ctx.file.display_path == "b.md") local_called_for_b = true;
    return RunnerOutput{};
  };
  runners.cross_file = [&](const RunInput&) {
    CrossFileOutput out;
    // Lies in unselected b.md but targets a.md, so it is kept.
    Diagnostic incoming = finding("LNK002", "b.md", b, {24, 37});
    incoming.related.push_back(diagnostics::make_related("a.md", a, {20, 29}, "Target."));
    // Lies in b.md and only relates to c.md, which is also unselected, so it is dropped.
    Diagnostic elsewhere = finding("DUP001", "b.md", b, {20, 23});
    elsewhere.related.push_back(diagnostics::make_related("c.md", c, {20, 25}, "Also here."));
    Diagnostic local = finding("DUP001", "a.md", a, {20, 29});
    out.diagnostics = {incoming, elsewhere, local};
    return out;
  };
  RunOutput out = run_rules(ws.input, runners);
  EXPECT_FALSE(local_called_for_b);
  ASSERT_EQ(out.diagnostics.size(), 2u);
  // a.md's own finding comes first, although the runner returned it last.
  EXPECT_EQ(out.diagnostics[0].filename, "a.md");
  EXPECT_EQ(out.diagnostics[1].code, "LNK002");
  EXPECT_EQ(out.diagnostics[1].filename, "b.md");
  // c.md received nothing and took no part; b.md took part with every code incomplete.
  EXPECT_TRUE(out.declarations[2].empty());
}

// Cross-file findings in an unselected file are kept when a related path falls inside an input
// path.
TEST(RunRules, RetainsDirectoryPointersIntoInputPaths) {
  Workspace ws;
  std::string text = "---\nkind: howto\n---\n\nSee [api](docs/api/v1/).\n";
  ws.input.root = "/ws";
  ws.input.input_paths = {"/ws/docs/api"};
  ws.add("docs/api/index.md", "---\nkind: reference\n---\n\n# API\n", true, {"PTR002"});
  ws.add("guide.md", text, false, {"PTR002"});
  Runners runners;
  runners.cross_file = [&](const RunInput&) {
    CrossFileOutput out;
    // "docs/apis" starts with the characters "docs/api", but it is not under that directory, so
    // the match is by path component and not by string prefix; only "docs/api/v1" stays.
    for (std::string dir : {"docs/api/v1", "docs/other", "docs/apis"}) {
      Diagnostic d = finding("PTR002", "guide.md", text, {24, 30});
      // The message carries the directory, so the one survivor can be identified.
      d.message = dir;
      // Built by hand with only a filename, as a directory has no text to take a range from.
      diagnostics::RelatedLocation related;
      related.filename = dir;
      d.related.push_back(related);
      out.diagnostics.push_back(d);
    }
    return out;
  };
  RunOutput out = run_rules(ws.input, runners);
  ASSERT_EQ(out.diagnostics.size(), 1u);
  EXPECT_EQ(out.diagnostics[0].message, "docs/api/v1");
}

TEST(RunRules, UnselectedFileSuppressionsAreIncomplete) {
  Workspace ws;
  // The declaration sits in an unselected file, so its codes cannot be judged complete there.
  std::string b =
      "---\nkind: howto\n---\n\n<!-- tovik: allow LNK002, DUP001 -- Generated later. -->\nSee [a](a.md#x).\n";
  std::vector<std::string_view> enabled{"DUP001", "LNK002", "SUP001", "SUP002"};
  ws.add("a.md", "---\nkind: howto\n---\n\n# A\n", true, enabled);
  ws.add("b.md", b, false, enabled);
  Runners runners;
  runners.cross_file = [&](const RunInput&) {
    CrossFileOutput out;
    // Covers from "See" up to, but not including, the final newline, so the link line lies under
    // the comment above it.
    Diagnostic d = finding("LNK002", "b.md", b, {b.find("See"), b.size() - 1});
    d.related.push_back(diagnostics::make_related("a.md", "x", {0, 1}, "Target."));
    out.diagnostics.push_back(d);
    return out;
  };
  RunOutput out = run_rules(ws.input, runners);
  EXPECT_TRUE(out.diagnostics.empty());  // suppressed, and DUP001 is not reported unused
  ASSERT_EQ(out.declarations[1].size(), 1u);
  const auto& states = out.declarations[1][0].states;
  EXPECT_EQ(states.at("LNK002").state, SuppressionState::incomplete);
  // The suppressed finding is still counted, even though the state stays incomplete.
  EXPECT_EQ(states.at("LNK002").count, 1u);
  // DUP001 matched nothing, yet it is incomplete rather than unused, so no SUP002 is raised for
  // it.
  EXPECT_EQ(states.at("DUP001").state, SuppressionState::incomplete);
}

TEST(RunRules, GeneratedDocumentsReceiveNothing) {
  Workspace ws;
  std::string text = "# Output\n\n<!-- tovik: bogus -->\n";
  std::size_t i = ws.add("gen.md", text, true, {});
  // The kind is overridden after add; both the kind and where it came from are set, so the file
  // counts as configured-generated.
  ws.kinds[i]->kind = config::DocumentKind::generated;
  ws.kinds[i]->state = config::KindResolution::State::from_configuration;
  // a.md enables DUP003 so the cross-file runner is called at all; its finding aims at gen.md,
  // which must drop it.
  ws.add("a.md", "---\nkind: howto\n---\n\n# A\n", true, {"DUP003"});
  Runners runners;
  runners.cross_file = [&](const RunInput&) {
    CrossFileOutput out;
    out.diagnostics.push_back(finding("DUP003", "gen.md", text, {0, 8}));
    return out;
  };
  RunOutput out = run_rules(ws.input, runners);
  EXPECT_TRUE(out.diagnostics.empty());
  // Even the malformed comment in gen.md leaves no declaration and no finding.
  EXPECT_TRUE(out.declarations[0].empty());
}

TEST(RunRules, IncompleteIndexMakesCrossFileCodesIncomplete) {
  Workspace ws;
  std::string text =
      "---\nkind: howto\n---\n\n<!-- tovik: allow LNK002 -- Anchor comes from a plugin. -->\n# A\n";
  ws.add("a.md", text, true, {"LNK002", "SUP002"});
  // Without a complete index, cross-file results cannot be trusted, so an allow comment for LNK002
  // is incomplete rather than unused despite SUP002 being enabled.
  ws.input.index_complete = false;
  Runners runners;
  runners.cross_file = [](const RunInput&) { return CrossFileOutput{}; };
  RunOutput out = run_rules(ws.input, runners);
  EXPECT_TRUE(out.diagnostics.empty());
  EXPECT_EQ(out.declarations[0][0].states.at("LNK002").state, SuppressionState::incomplete);
}

TEST(RunRules, IncompleteReasonsSortedAndUnique) {
  Workspace ws;
  // b.md is added before a.md, so the expected order below shows sorting rather than input order.
  ws.add("b.md", kHowto, true, {"LNK001"});
  ws.add("a.md", kHowto, true, {"LNK001"});
  Runners runners;
  runners.local_links = [](const FileContext&, const RunInput&) {
    RunnerOutput out;
    out.incomplete_reasons = {"Z problem.", "A problem.", "Z problem."};
    return out;
  };
  RunOutput out = run_rules(ws.input, runners);
  // Ordered by file and then by text, with the duplicate "Z problem." in each file kept once.
  std::vector<RunIncompleteReason> expected{
      {"a.md", "A problem."}, {"a.md", "Z problem."}, {"b.md", "A problem."}, {"b.md", "Z problem."}};
  EXPECT_EQ(out.incomplete_reasons, expected);
}

}  // namespace
}  // namespace tovik::rules

namespace tovik::rules {
namespace {

// A runner that cannot decide leaves its codes incomplete, so no suppression of them is unused.
TEST(Unfinished, MarksOnlyTheRunnersEnabledCodes) {
  // unfinished needs only a context; the empty file and input show that it reads nothing from
  // them.
  RunFile file;
  RunInput input;
  CodeSet enabled{"KND001", "LNK001", "STL001", "STL002", "VOX001"};
  FileContext context{file, enabled, input};
  // From the five enabled codes, only those handled by the given runner are marked; STL002, KND001
  // and LNK001 are left out for normative.
  EXPECT_EQ(unfinished(context, catalogue::RuleRunner::normative).incomplete, (CodeSet{"STL001", "VOX001"}));
  EXPECT_EQ(unfinished(context, catalogue::RuleRunner::local_links).incomplete, (CodeSet{"LNK001"}));
  // None of the enabled codes belongs to the cross-file runner, so nothing is marked.
  EXPECT_TRUE(unfinished(context, catalogue::RuleRunner::cross_file).incomplete.empty());
}

// Files with the same enabled codes hold one shared list; the runners see it as a set.
TEST(EnabledCodes, CopiesShareOneListAndSet) {
  EnabledCodes codes(std::vector<std::string_view>{"KND001", "LNK001", "SUP001"});
  EnabledCodes copy = codes;
  // A copy shares the same set object; it does not build a new one.
  EXPECT_EQ(&copy.set(), &codes.set());
  EXPECT_EQ(codes.list(), (std::vector<std::string_view>{"KND001", "LNK001", "SUP001"}));
  EXPECT_EQ(codes.set(), (CodeSet{"KND001", "LNK001", "SUP001"}));
  EXPECT_EQ(codes.size(), 3u);
  EXPECT_TRUE(codes.contains("LNK001"));
  EXPECT_FALSE(codes.contains("LNK002"));

  // Clearing the copy detaches it from the shared list instead of emptying the list, as the
  // original's size below shows.
  copy.clear();
  EXPECT_TRUE(copy.empty());
  EXPECT_TRUE(copy.set().empty());
  EXPECT_EQ(codes.size(), 3u);  // the other holder keeps the list
  EXPECT_TRUE(EnabledCodes().empty());
  // Built from an empty list, it still yields a usable empty set.
  EXPECT_TRUE(EnabledCodes(std::vector<std::string_view>{}).set().empty());
}

// Two selected files sharing one list each get their own findings of its codes only.
TEST(RunRules, FilesSharingEnabledCodesAreCheckedSeparately) {
  Workspace ws;
  std::string text = "# No kind\n\nText.\n";
  ws.add("a.md", text, true, {});
  ws.add("b.md", text, true, {});
  EnabledCodes shared(std::vector<std::string_view>{"KND001", "STL001"});
  // Both files hold the same EnabledCodes.
  for (auto& file : ws.input.files) file.enabled = shared;
  std::vector<std::string> seen;
  Runners runners;
  runners.normative = [&](const FileContext& c) {
    seen.emplace_back(c.file.display_path);
    // The context refers to the shared set itself, not to a per-file copy.
    EXPECT_EQ(&c.enabled, &shared.set());
    RunnerOutput out;
    out.diagnostics.push_back(finding("STL001", c.file.display_path, text, {0, 1}));
    // Dropped for each file because STL002 is not in the shared list.
    out.diagnostics.push_back(finding("STL002", c.file.display_path, text, {0, 1}));  // not enabled
    return out;
  };
  RunOutput out = run_rules(ws.input, runners);
  EXPECT_EQ(seen, (std::vector<std::string>{"a.md", "b.md"}));
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& d : out.diagnostics) found.emplace_back(d.filename, d.code);
  // Each file gets KND001 (neither has a kind) and its own STL001, in file order.
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"a.md", "KND001"}, {"a.md", "STL001"}, {"b.md", "KND001"}, {"b.md", "STL001"}}));
}

}  // namespace
}  // namespace tovik::rules
